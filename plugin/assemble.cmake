# Makes DEST_DIR hold exactly the files of SOURCE_DIR and GENERATED_DIR, besides the top-level
# names listed in KEEP (separated by "|"), which are neither copied nor removed.
# cmake -DSOURCE_DIR=... -DGENERATED_DIR=... -DDEST_DIR=... -DKEEP=a|b -P assemble.cmake
cmake_minimum_required(VERSION 3.25)

string(REPLACE "|" ";" keep "${KEEP}")
file(GLOB_RECURSE wanted LIST_DIRECTORIES false RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
file(GLOB_RECURSE generated LIST_DIRECTORIES false RELATIVE ${GENERATED_DIR} ${GENERATED_DIR}/*)
list(APPEND wanted ${generated})

file(MAKE_DIRECTORY ${DEST_DIR})
file(GLOB_RECURSE present LIST_DIRECTORIES false RELATIVE ${DEST_DIR} ${DEST_DIR}/*)
foreach(path IN LISTS present)
    string(REGEX REPLACE "/.*" "" top "${path}")
    if(NOT path IN_LIST wanted AND NOT top IN_LIST keep)
        file(REMOVE ${DEST_DIR}/${path})
    endif()
endforeach()

# Folders left empty, deepest first.
file(GLOB_RECURSE folders LIST_DIRECTORIES true RELATIVE ${DEST_DIR} ${DEST_DIR}/*)
list(SORT folders ORDER DESCENDING)
foreach(path IN LISTS folders)
    string(REGEX REPLACE "/.*" "" top "${path}")
    if(IS_DIRECTORY ${DEST_DIR}/${path} AND NOT top IN_LIST keep)
        file(GLOB content ${DEST_DIR}/${path}/*)
        if(NOT content)
            file(REMOVE_RECURSE ${DEST_DIR}/${path})
        endif()
    endif()
endforeach()

# Unchanged files (same time stamp) are not copied again.
file(COPY ${SOURCE_DIR}/ DESTINATION ${DEST_DIR})
file(COPY ${GENERATED_DIR}/ DESTINATION ${DEST_DIR})
