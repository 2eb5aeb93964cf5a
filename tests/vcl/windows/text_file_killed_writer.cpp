// Opens the text file its argument names, writes a line, and is killed before
// it closes the file, as a logout or the task manager would end the program.
#include <windows.h>

#include "platform/vcl/TextFiles.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  vcl::TextFile file(argv[1]);
  file.Rewrite();
  file.Writeln("xcopy/y/I a:\\*.dat C:\\Kestu\\merge");
  TerminateProcess(GetCurrentProcess(), 9);
  return 1;
}
