# The opening book: every build converts the vendored Polyglot book into
# Orv's own book file in the run directory, so the engine starts with a book
# and no network is needed.
set(ORV_BOOK_SOURCE ${CMAKE_SOURCE_DIR}/data/gnuchess-book.bin)
set(ORV_BOOK_FILE ${ORV_RUN_DIR}/book64d104.bin)
if(TARGET orv-book AND EXISTS ${ORV_BOOK_SOURCE})
  add_custom_command(OUTPUT ${ORV_BOOK_FILE}
    COMMAND orv-book ${ORV_BOOK_SOURCE} ${ORV_BOOK_FILE} ${ORV_RUN_DIR}
    DEPENDS orv-book ${ORV_BOOK_SOURCE} ${ORV_TABLE_FILES}
    WORKING_DIRECTORY ${ORV_RUN_DIR}
    COMMENT "Writing the opening book ${ORV_BOOK_FILE}"
    VERBATIM)
  add_custom_target(openingbook ALL DEPENDS ${ORV_BOOK_FILE})
  add_dependencies(openingbook movetables)
  # `make run` and the tests start the engine in the run directory: give them the book.
  add_dependencies(orv openingbook)
endif()
