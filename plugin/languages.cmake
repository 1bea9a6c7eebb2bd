# The host's language files, LANGUAGE.json beside manifest.json, and the settings pages' English
# strings (pi/strings.js), made at configure time from strings/LANGUAGE.json.
#
# Each language file holds what the host shows in the action list (Name and Category, both the
# plugin's name and never translated, Description, and per action UUID its Name and Tooltip, the
# Names of its States where the manifest names them, and for a kind on dials its Encoder's
# TriggerDescription as the manifest holds it) and under "Localization" the settings pages'
# strings, which the pages read themselves. The plugin reads the trigger descriptions and the
# state names of the host's language when it starts, and sends them for the keys on dials.
# English comes from the manifest and strings/en.json, which holds only "Localization"; a
# translation, strings/LANGUAGE.json, holds "Description", "Actions" (by the part of the action
# UUID after the plugin's, each with "Name" and "Tooltip", and "States" and "Encoder" as above) and
# "Localization". The files are made from what the sources hold, nothing added or left out: the
# languages test checks that each has exactly the strings of the English one.

include(${CMAKE_CURRENT_LIST_DIR}/json_text.cmake)

set(VORN_LANGUAGES en de fr es ja ko zh_CN zh_TW)

# Sets the member `key` of the JSON object in `document_var` to the string `text`.
function(vorn_json_set_text document_var key text)
    vorn_json_text(quoted "${text}")
    string(JSON document SET "${${document_var}}" "${key}" "${quoted}")
    set(${document_var} "${document}" PARENT_SCOPE)
endfunction()

# Reads strings/LANGUAGE.json (a configure dependency) into `out`.
function(vorn_read_strings out language)
    set(source ${CMAKE_CURRENT_SOURCE_DIR}/strings/${language}.json)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    file(READ ${source} text)
    string(JSON type ERROR_VARIABLE error TYPE "${text}")
    if(error OR NOT type STREQUAL "OBJECT")
        message(FATAL_ERROR "strings/${language}.json is not a JSON object: ${error}")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Adds to the JSON object in `entry_var` the names of the states of the manifest's action
# `index` as the manifest holds them ("States": [{"Name": ...}, ...]), when its states are named:
# a multi-action offers them to choose from. Either every state of an action has a name or none.
function(vorn_state_names entry_var manifest index)
    string(JSON count LENGTH "${manifest}" Actions ${index} States)
    math(EXPR last "${count} - 1")
    set(states "[]")
    set(named 0)
    foreach(i RANGE ${last})
        string(JSON name ERROR_VARIABLE unnamed GET "${manifest}" Actions ${index} States ${i} Name)
        if(NOT unnamed)
            math(EXPR named "${named} + 1")
            set(state "{}")
            vorn_json_set_text(state Name "${name}")
            string(JSON states SET "${states}" ${i} "${state}")
        endif()
    endforeach()
    if(named EQUAL 0)
        return()
    endif()
    if(NOT named EQUAL count)
        string(JSON uuid GET "${manifest}" Actions ${index} UUID)
        message(FATAL_ERROR "${uuid}: some of its states have a name and some have none")
    endif()
    string(JSON entry SET "${${entry_var}}" States "${states}")
    set(${entry_var} "${entry}" PARENT_SCOPE)
endfunction()

# Writes the language files and pi/strings.js into `generated_dir`, with the English of the
# manifest text `manifest`.
function(vorn_language_files manifest generated_dir)
    string(JSON plugin_uuid GET "${manifest}" UUID)
    string(JSON plugin_name GET "${manifest}" Name)
    string(JSON category GET "${manifest}" Category)
    string(JSON description GET "${manifest}" Description)
    string(JSON action_count LENGTH "${manifest}" Actions)

    foreach(language IN LISTS VORN_LANGUAGES)
        vorn_read_strings(source ${language})
        set(document "{}")
        vorn_json_set_text(document Name "${plugin_name}")
        vorn_json_set_text(document Category "${category}")
        if(language STREQUAL "en")
            vorn_json_set_text(document Description "${description}")
            math(EXPR last "${action_count} - 1")
            foreach(i RANGE ${last})
                string(JSON uuid GET "${manifest}" Actions ${i} UUID)
                set(entry "{}")
                foreach(member Name Tooltip)
                    string(JSON text GET "${manifest}" Actions ${i} ${member})
                    vorn_json_set_text(entry ${member} "${text}")
                endforeach()
                vorn_state_names(entry "${manifest}" ${i})
                string(JSON triggers ERROR_VARIABLE not_on_dials
                    GET "${manifest}" Actions ${i} Encoder TriggerDescription)
                if(NOT not_on_dials)
                    string(JSON entry SET "${entry}" Encoder
                        "{\"TriggerDescription\": ${triggers}}")
                endif()
                string(JSON document SET "${document}" "${uuid}" "${entry}")
            endforeach()
        else()
            string(JSON text ERROR_VARIABLE missing GET "${source}" Description)
            if(NOT missing)
                vorn_json_set_text(document Description "${text}")
            endif()
            string(JSON count ERROR_VARIABLE missing LENGTH "${source}" Actions)
            if(NOT missing AND count GREATER 0)
                math(EXPR last "${count} - 1")
                foreach(i RANGE ${last})
                    string(JSON action MEMBER "${source}" Actions ${i})
                    string(JSON entry GET "${source}" Actions "${action}")
                    string(JSON document SET "${document}" "${plugin_uuid}.${action}" "${entry}")
                endforeach()
            endif()
        endif()
        string(JSON strings ERROR_VARIABLE missing GET "${source}" Localization)
        if(NOT missing)
            string(JSON document SET "${document}" Localization "${strings}")
        endif()
        vorn_write_if_changed(${generated_dir}/${language}.json "${document}\n")

        if(language STREQUAL "en")
            vorn_write_if_changed(${generated_dir}/pi/strings.js
"// The settings pages' strings in English, made by the build from plugin/strings/en.json: what a
// page shows before its language is read, and where that language lacks a string.
window.vornEnglish = ${strings};
")
        endif()
    endforeach()
endfunction()
