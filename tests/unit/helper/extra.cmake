list(APPEND UNIT_EXTRA_LIBS korvel::platform)
# Identity extraction is checked on declarations written by the exporter, as text and as scans,
# and on small text PDFs from the card fixtures.
list(APPEND UNIT_EXTRA_LIBS korvel::exporter korvel_mupdf korvel_test_fixtures)
