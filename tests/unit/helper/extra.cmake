list(APPEND UNIT_EXTRA_LIBS korvel::platform)
