#pragma once

// The scenes of the guide's pictures, in the order the office meets them: the helper's first run,
// the lesson book from its first start to a candidate's declarations, then the school's register
// and what happens when something goes wrong.

#include "core/catalogue.h"

namespace korvel::guide {

class PictureTaker;
class SampleOffice;

void take_helper_pictures(const SampleOffice& office, PictureTaker& pictures);
// Leaves the lesson book's settings and the first candidate's project in the office.
void take_lesson_book_pictures(const SampleOffice& office, const CategoryCatalogue& catalogue, PictureTaker& pictures);
void take_school_pictures(const SampleOffice& office, const CategoryCatalogue& catalogue, PictureTaker& pictures);

} // namespace korvel::guide
