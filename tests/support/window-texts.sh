# The window's texts as the tests and the CI scripts expect to read them: a
# statement of installer/Installu.cpp's texts independent of it, kept once
# for every reader (the end-to-end cases, .ci/install-check.sh,
# .ci/demo-check.sh). One NAME='TEXT' a line; {} stands for what the window
# puts there (a directory, a list of files). Sourced by bash; window_text
# (below) fills it in.
WINDOW_TITLE='Kestu Calendar Reminder Program Installation '
ENTER_CAPTION='Enter desired Kestu Calendar directory path.'
TRANSFER_CAPTION='Please wait, files are being transfred to [{}]'
INSTALLED_CAPTION='Kestu Dereviza Razozire is installed in [{}]'
ADVICE_START_MENU='Use [Start Menu][Kestu Graphics] to run Calendar.'
ADVICE_START_MENU_AND_ICON='Use [Start Menu][Kestu Graphics] or the desktop [Icon] to run Calendar.'
ADVICE_ICON='Use the desktop [Icon] to run Calendar.'
ADVICE_NO_SHORTCUT='Calendar is installed in [{}].'
MISSING_UPDATES_CAPTION='Missing updates for {} .'
MAY_RUN_REPORT='Kestu Dereviza Razozire installation not completed, but it may run ok.'
# The message dialogs' titles: their kinds', and the program's for an exception.
INFORMATION_TITLE='Information'
CONFIRM_TITLE='Confirm'
ERROR_TITLE='Error'
EXCEPTION_TITLE='setup'

# Prints text NAME with its {} filled in by FILL:
#   window_text NAME [FILL]
window_text() {
  local text=${!1}
  if [[ "$text" == *"{}"* ]]; then
    printf '%s%s%s\n' "${text%%"{}"*}" "${2:-}" "${text#*"{}"}"
  else
    printf '%s\n' "$text"
  fi
}
