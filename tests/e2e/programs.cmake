# Windows-side helpers of the end-to-end tests, for both targets: the x86_64 build's
# serve the 64-bit lane and the WoW64 prefixes of the 32-bit lane, the i686 build's the
# 32-bit prefixes (a 64-bit program cannot run on 32-bit Windows).
# probe.exe reads back what an install left; uiprobe.exe lists the windows on the screen.
add_executable(probe ${CMAKE_CURRENT_LIST_DIR}/probe.cpp)
target_link_libraries(probe PRIVATE ole32 shell32 uuid advapi32 version)
target_link_options(probe PRIVATE -mconsole -municode)
add_executable(uiprobe ${CMAKE_CURRENT_LIST_DIR}/uiprobe.cpp ${CMAKE_CURRENT_LIST_DIR}/msaa_reader.cpp)
target_link_options(uiprobe PRIVATE -municode -mconsole)
# winmm: a finer timer for the pixel-sampling waits; oleacc: the windows as a screen
# reader reads them.
target_link_libraries(uiprobe PRIVATE winmm oleacc ole32 oleaut32)
set_target_properties(probe uiprobe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
# Whatever runs a probe (the end-to-end tests, scripts/demo) imports the build's
# generated modules (the exit codes by name, the wizard's layout) and reads its payload
# list and digests: building a probe builds them, so no caller can name too few targets.
add_dependencies(probe exit_codes_gen layout_gen payload_gen)
add_dependencies(uiprobe layout_gen)
# dv_test_installer(TARGET OUTPUT_NAME SOURCE [LIBS...]): the installer with one unit of
# its own replaced by SOURCE, which comes before the engine library, so the linker
# never takes the engine's unit of that name. Built for both targets: the 32-bit lane
# runs its rows with the shipping build's code.
function(dv_test_installer target output source)
  add_executable(${target} WIN32 ${CMAKE_SOURCE_DIR}/startup/main.cpp ${source}
                 ${DV_RESOURCE_OBJECT})
  add_dependencies(${target} dvinstall_resources)
  dv_seal(${target})
  target_link_options(${target} PRIVATE ${DV_INSTALLER_LINK_OPTIONS})
  target_link_libraries(${target} PRIVATE dvcore ${ARGN})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${output}
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
endfunction()
# The installer whose file calls a test can fail one by one, or hold at a named point
# (fault_injection.cpp in the place of engine/file_calls.cpp).
dv_test_installer(dvinstall_faults DVInstallFaults ${CMAKE_CURRENT_LIST_DIR}/fault_injection.cpp
                  shlwapi)
# The installer whose worker thread cannot be started (the 32-bit lane's damaged rows
# run it too).
dv_test_installer(dvinstall_noworker DVInstallNoWorker
                  ${CMAKE_CURRENT_LIST_DIR}/worker_not_started.cpp)
# Bench builds (bench/peerbench, part "check"): the installer without the package check
# (its start and judgement replaced, the verdict "intact" at once), and a console program
# that carries the same resources and times the check of itself. Neither is shipped; the
# benchmark runs the 64-bit build only.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  add_executable(dvinstall_nocheck WIN32 ${CMAKE_SOURCE_DIR}/startup/main.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/no_package_check.cpp ${DV_RESOURCE_OBJECT})
  add_dependencies(dvinstall_nocheck dvinstall_resources)
  dv_seal(dvinstall_nocheck)
  target_link_options(dvinstall_nocheck PRIVATE ${DV_INSTALLER_LINK_OPTIONS} -s)
  target_link_libraries(dvinstall_nocheck PRIVATE dvcore)
  add_executable(check_time ${CMAKE_CURRENT_LIST_DIR}/check_time.cpp ${DV_RESOURCE_OBJECT})
  add_dependencies(check_time dvinstall_resources)
  dv_seal(check_time)
  target_link_options(check_time PRIVATE -municode -mconsole -Wl,--file-alignment,0x1000)
  target_link_libraries(check_time PRIVATE dvcore)
  set_target_properties(dvinstall_nocheck check_time PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                        ${CMAKE_BINARY_DIR}/tests)
  set_target_properties(dvinstall_nocheck PROPERTIES OUTPUT_NAME DVInstallNoCheck)
endif()
