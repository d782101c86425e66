# Read by cpack before it packs: every file of the archives gets the release time, so that two
# builds of one commit give the same bytes, whoever starts cpack and whenever.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_KINETARIUM_SOURCE_DATE_EPOCH})
endif()
