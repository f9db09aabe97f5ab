# The documents the packages carry, made from the files they come from when
# the build is configured (and again whenever one of those files changes):
#   man pages with the version          build/man/*.1 (and *.1.gz for Debian)
#   Debian's copyright and changelog    build/debian/copyright, changelog.gz
#   the Windows zip's README.txt and LICENSE.txt, with CR LF line ends
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/cmake/README.windows.txt
    ${PROJECT_SOURCE_DIR}/examples/sample.object.txt ${PROJECT_SOURCE_DIR}/examples/sample.model.txt
    ${PROJECT_SOURCE_DIR}/man/object_dump.1.in ${PROJECT_SOURCE_DIR}/man/model_dump.1.in)

set(DUMPERS_MAINTAINER "chunk-dumpers maintainers <maintainers@users.noreply.c-seed-6a59cc6b.example>")
set(generated ${PROJECT_BINARY_DIR}/package)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)

# gzip -9n: no name and no time stamp inside, so the same input gives the
# same bytes.
function(gzip_file input output)
    execute_process(COMMAND gzip -9n -c ${input} OUTPUT_FILE ${output} RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "gzip could not compress ${input}")
    endif()
endfunction()

# The text of one section of a man page, line for line as its source is
# wrapped: a paragraph as it stands, a bulleted item (.IP \(bu 2) as "- "
# and its further lines indented by two, a list apart from the paragraph
# before it, .PP as an empty line, and the few escapes the pages use as
# ASCII. Any other request stops the build, so that no text is lost on its
# way.
function(man_section_as_text page section out_var)
    file(READ ${page} man)
    set(heading "\n.SH ${section}\n")
    string(FIND "${man}" "${heading}" begin)
    if(begin EQUAL -1)
        message(FATAL_ERROR "${page} has no section ${section}")
    endif()
    string(LENGTH "${heading}" heading_length)
    math(EXPR begin "${begin} + ${heading_length}")
    string(SUBSTRING "${man}" ${begin} -1 man)
    string(FIND "${man}" "\n.SH " end)
    if(NOT end EQUAL -1)
        math(EXPR end "${end} + 1")
        string(SUBSTRING "${man}" 0 ${end} man)
    endif()
    set(text "")
    set(lead "")
    set(indent "")
    while(NOT man STREQUAL "")
        string(FIND "${man}" "\n" line_end)
        if(line_end EQUAL -1)
            set(line "${man}")
            set(man "")
        else()
            string(SUBSTRING "${man}" 0 ${line_end} line)
            math(EXPR line_end "${line_end} + 1")
            string(SUBSTRING "${man}" ${line_end} -1 man)
        endif()
        if(line STREQUAL ".PP" OR line STREQUAL "")
            string(APPEND text "\n")
            set(indent "")
        elseif(line STREQUAL ".IP \\(bu 2")
            # A list stands apart from the paragraph before it.
            if(indent STREQUAL "" AND NOT text STREQUAL "" AND NOT text MATCHES "\n\n$")
                string(APPEND text "\n")
            endif()
            set(lead "- ")
            set(indent "  ")
        elseif(line MATCHES "^[.']")
            message(FATAL_ERROR "${page}, section ${section}: no text is made for \"${line}\"")
        else()
            foreach(escape "\\fB" "\\fI" "\\fR" "\\fP" "\\&")
                string(REPLACE "${escape}" "" line "${line}")
            endforeach()
            string(REPLACE "\\(mu" "x" line "${line}")
            string(REPLACE "\\(dq" "\"" line "${line}")
            string(REPLACE "\\-" "-" line "${line}")
            if(line MATCHES "\\\\")
                message(FATAL_ERROR "${page}, section ${section}: no text is made for the escape in \"${line}\"")
            endif()
            if(lead STREQUAL "")
                string(APPEND text "${indent}${line}\n")
            else()
                string(APPEND text "${lead}${line}\n")
                set(lead "")
            endif()
        endif()
    endwhile()
    set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

foreach(page object_dump model_dump)
    configure_file(${PROJECT_SOURCE_DIR}/man/${page}.1.in ${generated}/man/${page}.1 @ONLY)
    if(NOT WIN32)
        gzip_file(${generated}/man/${page}.1 ${generated}/man/${page}.1.gz)
    endif()
endforeach()

if(NOT WIN32)
    # The machine-readable copyright file, the licence as its text: every line
    # indented by one blank, an empty line as a lone full stop.
    string(REGEX REPLACE "\n$" "" licence_text "${licence}")
    string(REPLACE "\n\n" "\n.\n" licence_text "${licence_text}")
    string(REPLACE "\n" "\n " licence_text "${licence_text}")
    file(WRITE ${generated}/debian/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: chunk-dumpers

Files: *
Copyright: 2026 the chunk-dumpers authors
License: Expat
 ${licence_text}
")
    # A native package's changelog, one entry for the version being built,
    # dated by SOURCE_DATE_EPOCH (the last commit's time unless set).
    include(${CMAKE_CURRENT_LIST_DIR}/source_date_epoch.cmake)
    dumpers_source_date_epoch(${PROJECT_SOURCE_DIR})
    string(TIMESTAMP changelog_date "%a, %d %b %Y 00:00:00 +0000" UTC)
    file(WRITE ${generated}/debian/changelog
"chunk-dumpers (${PROJECT_VERSION}) unstable; urgency=medium

  * Release ${PROJECT_VERSION} of object_dump and model_dump.

 -- ${DUMPERS_MAINTAINER}  ${changelog_date}
")
    gzip_file(${generated}/debian/changelog ${generated}/debian/changelog.gz)
else()
    # README.txt: what a Windows user needs, as plain ASCII text of at most
    # 80 columns. It is made of the parts of README.md between its
    # "<!-- README.txt -->" and "<!-- /README.txt -->" marks, with their
    # Markdown taken out, of README.windows.txt after the first part, and of
    # the man page's account of malformed input, as text, last.
    file(READ ${PROJECT_SOURCE_DIR}/README.md readme)
    file(READ ${PROJECT_SOURCE_DIR}/cmake/README.windows.txt windows_steps)
    set(title "object_dump and model_dump ${PROJECT_VERSION}")
    string(REGEX REPLACE "." "=" underline "${title}")
    set(text "${title}\n${underline}\n\n")
    set(parts 0)
    set(open_mark "<!-- README.txt -->")
    set(close_mark "<!-- /README.txt -->")
    string(LENGTH "${open_mark}" open_mark_length)
    string(LENGTH "${close_mark}" close_mark_length)
    while(TRUE)
        string(FIND "${readme}" "${open_mark}" begin)
        string(FIND "${readme}" "${close_mark}" end)
        if(begin EQUAL -1 OR end LESS begin)
            break()
        endif()
        math(EXPR from "${begin} + ${open_mark_length}")
        math(EXPR length "${end} - ${from}")
        string(SUBSTRING "${readme}" ${from} ${length} part)
        string(STRIP "${part}" part)
        string(APPEND text "${part}\n\n")
        math(EXPR parts "${parts} + 1")
        if(parts EQUAL 1)
            string(APPEND text "${windows_steps}")
        endif()
        math(EXPR after "${end} + ${close_mark_length}")
        string(SUBSTRING "${readme}" ${after} -1 readme)
    endwhile()
    man_section_as_text(${PROJECT_SOURCE_DIR}/man/object_dump.1.in "MALFORMED INPUT" malformed)
    string(APPEND text "## Malformed input\n\n${malformed}")
    string(REPLACE "`" "" text "${text}")
    string(REPLACE "×" "x" text "${text}")
    # A "## Heading" line becomes the heading, underlined.
    string(REGEX MATCHALL "## [^\n]*" headings "${text}")
    foreach(heading IN LISTS headings)
        string(SUBSTRING "${heading}" 3 -1 name)
        string(REGEX REPLACE "." "-" rule "${name}")
        string(REPLACE "${heading}" "${name}\n${rule}" text "${text}")
    endforeach()
    string(REGEX REPLACE "\n+$" "\n" text "${text}")
    string(REPEAT "[^\n]" 81 longer_than_80)
    string(REGEX MATCH "${longer_than_80}[^\n]*" too_long "${text}")
    if(too_long)
        message(FATAL_ERROR "README.txt would hold a line of more than 80 columns: ${too_long}")
    endif()
    string(REGEX MATCH "[^\n -~]" not_ascii "${text}")
    if(not_ascii)
        message(FATAL_ERROR "README.txt would hold a character outside ASCII: ${not_ascii}")
    endif()
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE ${generated}/README.txt "${text}")
    # The samples and their dumps, as the Windows programs print them.
    foreach(sample sample.object.txt sample.model.txt)
        file(READ ${PROJECT_SOURCE_DIR}/examples/${sample} dump)
        string(REPLACE "\n" "\r\n" dump "${dump}")
        file(WRITE ${generated}/${sample} "${dump}")
    endforeach()
    string(REPLACE "\n" "\r\n" licence "${licence}")
    file(WRITE ${generated}/LICENSE.txt "${licence}")
endif()
