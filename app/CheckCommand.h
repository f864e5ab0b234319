#pragma once
// The shop's commands of the kiosk program besides running it: `kiosk --check [FOLDER]` and
// `kiosk --edit [FOLDER]`. Each returns the process's exit status.

// Checks the kiosk folder as the kiosk would run from it: 0 when nothing is wrong, 1 when
// something is, 2 when the command line is wrong.
int CheckCommand(int argc, char** argv);
// Opens Config.ini in the shop's editor as UTF-8, writes it back in code page 1251 only when
// every character fits, then checks the folder: the check's status, 1 when nothing was
// saved, 2 when the command line is wrong.
int EditCommand(int argc, char** argv);
