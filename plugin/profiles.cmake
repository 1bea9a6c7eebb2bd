# The bundled profiles, made from their description, plugin/profiles.json, by profiles.py (Python 3)
# when the build is configured: the .streamDeckProfile files of the plugin folder's profiles/, the
# manifest's "Profiles" and the C++ header of the profiles' names by device type.
#
# The description holds two members:
#   keys      the keys the profiles place, by a name of their own: each a "kind" (the part of a
#             kind's UUID after the plugin's, plugin/kinds.json) and its "settings", exactly as
#             the key's settings page writes them (the browser tests check it); a kind without
#             settings of its own has none
#   profiles  one a kind of device, each with "file" (profiles/FILE.streamDeckProfile, and the
#             manifest's Name profiles/FILE), "device" (its name, for people), "deviceType" (the
#             host's device type: 0 Stream Deck, 1 Mini, 2 XL, 3 Mobile, 7 Stream Deck +, 9 Neo,
#             ...), "model" (the device model the profile names), "keypad" (its rows, top first,
#             each the names of its keys from the left; null leaves a key empty) and, on a device
#             with dials, "dials" (from the left)
# A key is placed only on a controller its kind offers ("Keypad" for keys, "Encoder" for dials).
# Nothing is imposed on the player: the manifest lists each profile with AutoInstall false (the
# host asks the player when the plugin first switches to it) and DontAutoSwitchWhenInstalled true,
# not read-only.

set(VORN_PROFILES_FILE ${CMAKE_CURRENT_LIST_DIR}/profiles.json)
set(VORN_PROFILES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/profiles.py)
find_program(VORN_PYTHON NAMES python3 python REQUIRED)

# Runs profiles.py with `arguments` on the description and the table of kinds (both, and the
# script, configure dependencies).
function(vorn_run_profiles)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
        ${VORN_PROFILES_FILE} ${VORN_PROFILES_SCRIPT} ${VORN_KINDS_FILE})
    execute_process(
        COMMAND ${VORN_PYTHON} ${VORN_PROFILES_SCRIPT}
            --description ${VORN_PROFILES_FILE} --kinds ${VORN_KINDS_FILE} ${ARGN}
        RESULT_VARIABLE status
        ERROR_VARIABLE errors)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "The bundled profiles cannot be made: ${errors}")
    endif()
endfunction()

# Writes the profiles into `folder` and sets `out` to the manifest's "Profiles" entries.
function(vorn_bundled_profiles out folder)
    set(entries ${CMAKE_CURRENT_BINARY_DIR}/profiles-manifest.txt)
    file(MAKE_DIRECTORY ${folder})
    vorn_run_profiles(--profiles-dir ${folder} --manifest ${entries})
    file(READ ${entries} text)
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Writes the C++ header of the profiles' names by device type, `file`.
function(vorn_profiles_header file)
    vorn_run_profiles(--header ${file})
endfunction()
