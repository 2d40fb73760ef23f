# A system the build has no side for: FreeBSD's name with this machine's compilers,
# enough for a configure-only trial (tests/platform_trial/platform_trial_test.sh).
set(CMAKE_SYSTEM_NAME FreeBSD)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
