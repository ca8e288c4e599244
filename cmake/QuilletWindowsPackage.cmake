# The Windows packages, made by the default build of the windows preset (target windows_packages,
# part of ALL): quillet-<version>-setup.exe, the NSIS installer (packaging/windows/quillet.nsi), and
# quillet-<version>-windows.zip, a folder that runs from wherever it is unpacked, both in the build
# folder. They hold the same folder, staged by packaging/windows/stage.sh: the programs this build
# makes (quillet-cli, and the window quillet as soon as it builds for Windows) with the DLLs and Qt
# plug-ins that mingw-deploy.sh finds for them. Nothing of the Linux install (desktop entry, manual
# pages, completion, AppStream data) is in them.
find_program(QUILLET_MAKENSIS makensis REQUIRED)
find_program(QUILLET_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(QUILLET_IMAGEMAGICK_CONVERT convert REQUIRED)

set(QUILLET_PUBLISHER "The quillet developers")
set(QUILLET_WINDOWS_SETUP ${CMAKE_BINARY_DIR}/quillet-${PROJECT_VERSION}-setup.exe)
set(QUILLET_WINDOWS_ZIP ${CMAKE_BINARY_DIR}/quillet-${PROJECT_VERSION}-windows.zip)

# The program icon for the installer, the Start-menu entry and the "Apps" list: the skin's product
# picture drawn at the sizes Windows shows (256 is kept as PNG inside the .ico).
function(quillet_windows_icon ico)
  set(svg ${CMAKE_SOURCE_DIR}/skin/images/product_icon.svg)
  set(folder ${CMAKE_BINARY_DIR}/package/icon)
  set(pngs)
  foreach(size 16 24 32 48 64 256)
    set(png ${folder}/${size}.png)
    add_custom_command(
      OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${QUILLET_RSVG_CONVERT} --width=${size} --height=${size} --output=${png} ${svg}
      DEPENDS ${svg}
      COMMENT "Drawing the product icon at ${size} pixels"
      VERBATIM)
    list(APPEND pngs ${png})
  endforeach()
  add_custom_command(
    OUTPUT ${ico}
    COMMAND ${QUILLET_IMAGEMAGICK_CONVERT} ${pngs} ${ico}
    DEPENDS ${pngs}
    COMMENT "Making quillet.ico"
    VERBATIM)
endfunction()

# Called once every target is known: the window may be added after this file is read.
function(quillet_windows_packages)
  set(programs quillet-cli)
  # Only the window needs Qt's plug-ins (platform, style, TLS, pictures); quillet-cli uses QtCore.
  set(plugins none)
  if(TARGET quillet)
    list(APPEND programs quillet)
    set(plugins default)
  endif()
  set(program_files)
  foreach(program IN LISTS programs)
    list(APPEND program_files $<TARGET_FILE:${program}>)
  endforeach()

  set(package ${CMAKE_BINARY_DIR}/package)
  set(folder_name quillet-${PROJECT_VERSION})
  set(staging ${package}/${folder_name})
  set(remove_list ${package}/remove_program_files.nsh)
  set(stamp ${package}/staged.stamp)
  set(stage_script ${CMAKE_SOURCE_DIR}/packaging/windows/stage.sh)
  add_custom_command(
    OUTPUT ${stamp} ${remove_list}
    COMMAND bash ${stage_script} ${MINGW_QT_PREFIX}/bin/mingw-deploy.sh ${CMAKE_STRIP} ${staging}
            ${remove_list} ${plugins} ${program_files}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${programs} ${stage_script}
    COMMENT "Staging the Windows program folder: ${programs}"
    VERBATIM)

  add_custom_command(
    OUTPUT ${QUILLET_WINDOWS_ZIP}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${QUILLET_WINDOWS_ZIP}
    COMMAND ${CMAKE_COMMAND} -E tar cf ${QUILLET_WINDOWS_ZIP} --format=zip ${folder_name}
    WORKING_DIRECTORY ${package}
    DEPENDS ${stamp}
    COMMENT "Packing quillet-${PROJECT_VERSION}-windows.zip"
    VERBATIM)

  set(ico ${package}/quillet.ico)
  quillet_windows_icon(${ico})
  set(window_define)
  if(TARGET quillet)
    set(window_define -DWITH_WINDOW)
  endif()
  set(nsis ${CMAKE_SOURCE_DIR}/packaging/windows)
  set(file_version ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
  add_custom_command(
    OUTPUT ${QUILLET_WINDOWS_SETUP}
    COMMAND ${QUILLET_MAKENSIS} -V2 -WX -DVERSION=${PROJECT_VERSION} -DFILE_VERSION=${file_version}
            -DPUBLISHER=${QUILLET_PUBLISHER} -DSTAGING=${staging} -DICON=${ico}
            -DREMOVE_LIST=${remove_list} -DOUTFILE=${QUILLET_WINDOWS_SETUP} ${window_define}
            ${nsis}/quillet.nsi
    DEPENDS ${stamp} ${remove_list} ${ico} ${nsis}/quillet.nsi ${nsis}/user_path.nsh
    COMMENT "Making quillet-${PROJECT_VERSION}-setup.exe"
    VERBATIM)

  add_custom_target(windows_packages ALL DEPENDS ${QUILLET_WINDOWS_SETUP} ${QUILLET_WINDOWS_ZIP})
endfunction()

cmake_language(DEFER CALL quillet_windows_packages)
