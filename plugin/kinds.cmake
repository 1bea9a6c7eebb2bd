# The table of key kinds, plugin/kinds.json: one row a kind, in the order of the manifest's
# "Actions". Everything fixed about a kind is there, and the build makes from it the manifest's
# action entries, the settings pages and the actions' facts (actions/kinds.hpp); the simulator
# and the tests read it as it is.
#
# A row's members in PascalCase are the manifest's and go into the kind's entry as they are
# (UUID, Name, Tooltip, Icon, Controllers, States, DisableAutomaticStates; the English the
# language files start from). The others are the plugin's own:
#   webApp       true when the key works through the web app: its settings page holds the
#                pairing panel and the line of the web app's link, which the plugin keeps current
#   longPressMs  how long a key is held before its long press (none: it has none)
#   page         its settings page, {"scripts": [...]}: pi/ID.html, made of pages/ID.html, titled
#                with the kind's Name, running the shared scripts, these and (webApp) the
#                pairing's; ID is the part of the UUID after the plugin's
#   draw         for a kind whose keys the plugin draws: the host events that draw them ("on":
#                willAppear, and didReceiveSettings and didReceiveGlobalSettings as the kind
#                needs), whether keys without settings of their own are drawn
#                ("keysWithoutSettings"), and, for a kind whose face is an image the plugin
#                makes, the settings members without which the key shows its default image
#                ("imageNeeds")

include(${CMAKE_CURRENT_LIST_DIR}/json_text.cmake)

set(VORN_KINDS_FILE ${CMAKE_CURRENT_LIST_DIR}/kinds.json)
set(VORN_KINDS_PAGES_DIR ${CMAKE_CURRENT_LIST_DIR}/pages)
set(VORN_KINDS_PLUGIN_UUID com.vorn.streamdeck)
# The members of a manifest entry, in the manifest's order; PropertyInspectorPath comes from
# "page".
set(VORN_KIND_MANIFEST_MEMBERS
    UUID Name Icon Tooltip PropertyInspectorPath Controllers DisableAutomaticStates States)
set(VORN_KIND_OWN_MEMBERS webApp longPressMs page draw)
set(VORN_KIND_DRAW_EVENTS willAppear didReceiveSettings didReceiveGlobalSettings)
set(VORN_KIND_CONTROLLERS Keypad Encoder)

function(vorn_kind_error index message)
    message(FATAL_ERROR "plugin/kinds.json, row ${index}: ${message}")
endfunction()

# Sets `out` to the texts of the array at `path` in `document`, as a list; empty when absent.
function(vorn_json_strings out document)
    set(path ${ARGN})
    set(strings "")
    string(JSON count ERROR_VARIABLE absent LENGTH "${document}" ${path})
    if(NOT absent AND count GREATER 0)
        math(EXPR last "${count} - 1")
        foreach(i RANGE ${last})
            string(JSON text GET "${document}" ${path} ${i})
            list(APPEND strings "${text}")
        endforeach()
    endif()
    set(${out} "${strings}" PARENT_SCOPE)
endfunction()

# Sets `out` to the value at `path` in `document`, or to `default` when there is none.
function(vorn_json_member out document default)
    string(JSON value ERROR_VARIABLE absent GET "${document}" ${ARGN})
    if(absent)
        set(value "${default}")
    endif()
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

# Sets `out` to the ID of row `index`: the part of its UUID after the plugin's.
function(vorn_kind_id out kinds index)
    string(JSON uuid GET "${kinds}" ${index} UUID)
    string(LENGTH "${VORN_KINDS_PLUGIN_UUID}." prefix)
    string(SUBSTRING "${uuid}" ${prefix} -1 id)
    set(${out} "${id}" PARENT_SCOPE)
endfunction()

# Checks row `index` of `kinds`: the members known, their types, a page for a kind of the web
# app and a fragment for every page, the draw events known and willAppear among them.
function(vorn_check_kind kinds index)
    string(JSON type TYPE "${kinds}" ${index})
    if(NOT type STREQUAL "OBJECT")
        vorn_kind_error(${index} "not an object")
    endif()
    string(JSON count LENGTH "${kinds}" ${index})
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
        string(JSON name MEMBER "${kinds}" ${index} ${i})
        if(NOT name IN_LIST VORN_KIND_MANIFEST_MEMBERS AND NOT name IN_LIST VORN_KIND_OWN_MEMBERS)
            vorn_kind_error(${index} "unknown member ${name}")
        endif()
    endforeach()
    string(JSON page_path ERROR_VARIABLE absent GET "${kinds}" ${index} PropertyInspectorPath)
    if(NOT absent)
        vorn_kind_error(${index} "PropertyInspectorPath comes from \"page\"")
    endif()
    foreach(name UUID Name Tooltip Icon)
        string(JSON type ERROR_VARIABLE absent TYPE "${kinds}" ${index} ${name})
        if(absent OR NOT type STREQUAL "STRING")
            vorn_kind_error(${index} "${name} is not a text")
        endif()
    endforeach()
    foreach(member Controllers:ARRAY States:ARRAY DisableAutomaticStates:BOOLEAN webApp:BOOLEAN
            longPressMs:NUMBER page:OBJECT draw:OBJECT)
        string(REPLACE ":" ";" member "${member}")
        list(GET member 0 name)
        list(GET member 1 wanted)
        string(JSON type ERROR_VARIABLE absent TYPE "${kinds}" ${index} ${name})
        if(NOT absent AND NOT type STREQUAL wanted)
            vorn_kind_error(${index} "${name} is not of the JSON type ${wanted}")
        endif()
    endforeach()
    string(JSON uuid GET "${kinds}" ${index} UUID)
    string(REPLACE "." "\\." plugin "${VORN_KINDS_PLUGIN_UUID}")
    if(NOT uuid MATCHES "^${plugin}\\.[a-z][a-z0-9-]*$")
        vorn_kind_error(${index} "${uuid} is not ${VORN_KINDS_PLUGIN_UUID}.NAME in lower case")
    endif()
    string(JSON states ERROR_VARIABLE absent LENGTH "${kinds}" ${index} States)
    if(absent OR states LESS 1 OR states GREATER 2)
        vorn_kind_error(${index} "${uuid} needs one or two States")
    endif()
    vorn_json_strings(controllers "${kinds}" ${index} Controllers)
    if(NOT controllers)
        vorn_kind_error(${index} "${uuid} names no Controllers")
    endif()
    foreach(controller IN LISTS controllers)
        if(NOT controller IN_LIST VORN_KIND_CONTROLLERS)
            vorn_kind_error(${index} "${uuid}: unknown controller ${controller}")
        endif()
    endforeach()
    vorn_json_member(ms "${kinds}" 0 ${index} longPressMs)
    if(NOT ms MATCHES "^[0-9]+$")
        vorn_kind_error(${index} "${uuid}: longPressMs is not a whole number")
    endif()
    vorn_kind_id(id "${kinds}" ${index})
    string(JSON page ERROR_VARIABLE no_page GET "${kinds}" ${index} page)
    vorn_json_member(web_app "${kinds}" OFF ${index} webApp)
    if(web_app AND no_page)
        vorn_kind_error(${index} "${uuid} works through the web app and has no page for the pairing")
    endif()
    if(NOT no_page AND NOT EXISTS ${VORN_KINDS_PAGES_DIR}/${id}.html)
        vorn_kind_error(${index} "${uuid} has a page and no pages/${id}.html")
    endif()
    string(JSON draw ERROR_VARIABLE not_drawn GET "${kinds}" ${index} draw)
    if(NOT not_drawn)
        vorn_json_strings(events "${draw}" on)
        foreach(event IN LISTS events)
            if(NOT event IN_LIST VORN_KIND_DRAW_EVENTS)
                vorn_kind_error(${index} "${uuid}: no key is drawn on ${event}")
            endif()
        endforeach()
        if(NOT "willAppear" IN_LIST events)
            vorn_kind_error(${index} "${uuid}: a drawn key is drawn when it appears (willAppear)")
        endif()
    endif()
endfunction()

# Reads plugin/kinds.json (a configure dependency) into `out` and checks every row.
function(vorn_read_kinds out)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VORN_KINDS_FILE})
    file(READ ${VORN_KINDS_FILE} kinds)
    string(JSON type ERROR_VARIABLE error TYPE "${kinds}")
    if(error OR NOT type STREQUAL "ARRAY")
        message(FATAL_ERROR "plugin/kinds.json is not a JSON array: ${error}")
    endif()
    string(JSON count LENGTH "${kinds}")
    if(count EQUAL 0)
        message(FATAL_ERROR "plugin/kinds.json holds no kind")
    endif()
    math(EXPR last "${count} - 1")
    set(uuids "")
    foreach(index RANGE ${last})
        vorn_check_kind("${kinds}" ${index})
        string(JSON uuid GET "${kinds}" ${index} UUID)
        if(uuid IN_LIST uuids)
            vorn_kind_error(${index} "${uuid} is in the table twice")
        endif()
        list(APPEND uuids ${uuid})
    endforeach()
    set(${out} "${kinds}" PARENT_SCOPE)
endfunction()

# Sets `out` to the manifest's action entries of `kinds`, as manifest.json.in lays them out
# inside "Actions".
function(vorn_kinds_manifest_actions out kinds)
    string(JSON count LENGTH "${kinds}")
    math(EXPR last "${count} - 1")
    set(entries "")
    foreach(index RANGE ${last})
        vorn_kind_id(id "${kinds}" ${index})
        set(lines "")
        foreach(name IN LISTS VORN_KIND_MANIFEST_MEMBERS)
            if(name STREQUAL "PropertyInspectorPath")
                string(JSON page ERROR_VARIABLE absent GET "${kinds}" ${index} page)
                if(absent)
                    continue()
                endif()
                set(value "\"pi/${id}.html\"")
            else()
                string(JSON value ERROR_VARIABLE absent GET "${kinds}" ${index} ${name})
                if(absent)
                    continue()
                endif()
                vorn_json_format(value "${kinds}" "      " ${index} ${name})
            endif()
            if(NOT lines STREQUAL "")
                string(APPEND lines ",\n")
            endif()
            string(APPEND lines "      \"${name}\": ${value}")
        endforeach()
        if(index GREATER 0)
            string(APPEND entries ",\n")
        endif()
        string(APPEND entries "    {\n${lines}\n    }")
    endforeach()
    set(${out} "${entries}" PARENT_SCOPE)
endfunction()

# Calls `page_function` (NAME TITLE SCRIPT... [PAIRING]) for every kind of `kinds` with a page,
# and sets `out` to the NAMEs.
function(vorn_kinds_pages kinds page_function out)
    string(JSON count LENGTH "${kinds}")
    math(EXPR last "${count} - 1")
    set(names "")
    foreach(index RANGE ${last})
        string(JSON page ERROR_VARIABLE absent GET "${kinds}" ${index} page)
        if(absent)
            continue()
        endif()
        vorn_kind_id(id "${kinds}" ${index})
        string(JSON title GET "${kinds}" ${index} Name)
        vorn_json_strings(scripts "${page}" scripts)
        vorn_json_member(web_app "${kinds}" OFF ${index} webApp)
        set(pairing "")
        if(web_app)
            set(pairing PAIRING)
        endif()
        cmake_language(CALL ${page_function} ${id} "${title}" ${scripts} ${pairing})
        list(APPEND names ${id})
    endforeach()
    set(${out} "${names}" PARENT_SCOPE)
endfunction()

# Writes the C++ header of the kinds' facts, `file` (plugin::actions::kinds::ID, one
# host::KindFacts a kind, "-" in the ID written "_"), when it differs from what is there.
function(vorn_kinds_header kinds file)
    set(text "// The fixed facts of each kind of key, made by the build from plugin/kinds.json (see
// plugin/kinds.cmake): change the table, not this file.
#pragma once

#include \"host/kind_facts.hpp\"

namespace plugin::actions::kinds {
")
    string(JSON count LENGTH "${kinds}")
    math(EXPR last "${count} - 1")
    foreach(index RANGE ${last})
        string(JSON uuid GET "${kinds}" ${index} UUID)
        vorn_kind_id(id "${kinds}" ${index})
        string(REPLACE "-" "_" name "${id}")
        vorn_json_strings(controllers "${kinds}" ${index} Controllers)
        set(keypad false)
        set(encoder false)
        if("Keypad" IN_LIST controllers)
            set(keypad true)
        endif()
        if("Encoder" IN_LIST controllers)
            set(encoder true)
        endif()
        vorn_json_member(web_app "${kinds}" OFF ${index} webApp)
        if(web_app)
            set(web_app true)
        else()
            set(web_app false)
        endif()
        vorn_json_member(ms "${kinds}" 0 ${index} longPressMs)
        string(JSON draw ERROR_VARIABLE not_drawn GET "${kinds}" ${index} draw)
        set(events "")
        set(uncached OFF)
        if(NOT not_drawn)
            vorn_json_strings(events "${draw}" on)
            vorn_json_member(uncached "${draw}" OFF keysWithoutSettings)
        endif()
        set(draws "")
        foreach(pair appear:willAppear settings:didReceiveSettings
                global_settings:didReceiveGlobalSettings)
            string(REPLACE ":" ";" pair "${pair}")
            list(GET pair 0 field)
            list(GET pair 1 event)
            if(event IN_LIST events)
                string(APPEND draws ".${field} = true, ")
            endif()
        endforeach()
        if(uncached)
            string(APPEND draws ".uncached_keys = true, ")
        endif()
        string(REGEX REPLACE ", $" "" draws "${draws}")
        string(APPEND text "
inline constexpr host::KindFacts ${name}{
    .uuid = \"${uuid}\",
    .controllers = {.keypad = ${keypad}, .encoder = ${encoder}},
    .uses_web_app = ${web_app},
    .long_press_ms = ${ms}.0f,
    .draws = {${draws}},
};
")
    endforeach()
    string(APPEND text "
}  // namespace plugin::actions::kinds
")
    vorn_write_if_changed(${file} "${text}")
endfunction()
