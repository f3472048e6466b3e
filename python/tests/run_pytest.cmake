# Runs one pytest file on the installed package from an empty folder of its own.
# -D: PYTHON, TEST_FILE, PACKAGE_DIR (holds terl/), WORK_DIR, TERLFILE, TERLBACK (may be empty),
# EXAMPLES.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(ENV{PYTHONPATH} ${PACKAGE_DIR})
set(ENV{TERL_PACKAGE_DIR} ${PACKAGE_DIR})
set(ENV{TERL_TERLFILE} ${TERLFILE})
set(ENV{TERL_TERLBACK} "${TERLBACK}")
set(ENV{TERL_EXAMPLES} ${EXAMPLES})
execute_process(
  COMMAND ${PYTHON} -m pytest -q -p no:cacheprovider
          --rootdir=${WORK_DIR} ${TEST_FILE}
  WORKING_DIRECTORY ${WORK_DIR}
  RESULT_VARIABLE rc)
# pytest's 5 means no test was collected: a failure here, never a pass.
if(rc EQUAL 5)
  message(FATAL_ERROR "pytest collected no tests from ${TEST_FILE}")
elseif(NOT rc EQUAL 0)
  message(FATAL_ERROR "pytest failed (exit status ${rc}) on ${TEST_FILE}")
endif()
