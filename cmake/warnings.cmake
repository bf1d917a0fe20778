# The warnings that the project's own targets are compiled with. With
# LEADGRAB_WERROR (CI's make test) a warning stops the build; without it (a
# user's configure) a newer compiler's new warning is printed and the build
# goes on.
option(LEADGRAB_WERROR "Stop the build at a warning of the project's own code" OFF)
set(LEADGRAB_WARNINGS -Wall -Wextra)
if(LEADGRAB_WERROR)
  list(APPEND LEADGRAB_WARNINGS -Werror)
endif()
