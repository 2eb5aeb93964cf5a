# The window's texts as the tests and the CI scripts expect to read them: a
# statement of installer/Installu.cpp's texts independent of it, kept once
# for every reader (the end-to-end cases, .ci/install-check.sh,
# .ci/demo-check.sh, and the C++ tests through tests/support/WindowTexts.h).
# One NAME='TEXT' a line, the text in single quotes as the window shows it
# (a quote in a text would be written '\''); {} stands for what the window
# puts there (a directory, a list of files, a reason), filled in order.
# Sourced by bash; window_text (below) fills it in.
WINDOW_TITLE='Kestu Calendar Reminder Program Installation '
ENTER_CAPTION='Enter desired Kestu Calendar directory path.'
TRANSFER_CAPTION='Please wait, files are being transfred to [{}]'
INSTALLED_CAPTION='Kestu Dereviza Razozire is installed in [{}]'
ADVICE_START_MENU='Use [Start Menu][Kestu Graphics] to run Calendar.'
ADVICE_START_MENU_AND_ICON='Use [Start Menu][Kestu Graphics] or the desktop [Icon] to run Calendar.'
ADVICE_ICON='Use the desktop [Icon] to run Calendar.'
ADVICE_NO_SHORTCUT='Calendar is installed in [{}].'
MISSING_UPDATES_CAPTION='Missing updates for {} .'
MISSING_FILES_CAPTION='Missing files {} .'
MAY_RUN_REPORT='Kestu Dereviza Razozire installation not completed, but it may run ok.'
WILL_NOT_RUN_REPORT='Kestu Dereviza Razozire installation is not complete and will not run.'
# The message dialogs' texts: the directory, and the reason it was refused
# (the system's message, or the one below for a path that is not full).
NEW_DIRECTORY_MESSAGE='New directory {} created '
PRIOR_COPY_QUESTION='A prior copy of Kestu Calendar found. Proceed with installation?'
EXISTING_DIRECTORY_QUESTION='Directory {} already exists. Proceed with installation?'
NOT_CREATED_MESSAGE='Directory {} could not be created. {}'
NOT_A_FULL_PATH_REASON='The directory must be a full path, such as C:\Kestu.'
DESKTOP_ICON_QUESTION='Do you want a desktop icon for Calendar?'
# The message dialogs' titles: their kinds', and the program's for an exception.
INFORMATION_TITLE='Information'
CONFIRM_TITLE='Confirm'
ERROR_TITLE='Error'
EXCEPTION_TITLE='setup'

# Prints text NAME with each {} filled in by the next FILL; a {} left over
# stays as it is:
#   window_text NAME [FILL...]
window_text() {
  local rest=${!1} text='' fill
  shift
  for fill in "$@"; do
    [[ "$rest" == *"{}"* ]] || break
    text+=${rest%%"{}"*}$fill
    rest=${rest#*"{}"}
  done
  printf '%s\n' "$text$rest"
}
