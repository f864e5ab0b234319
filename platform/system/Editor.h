#pragma once
// What editing a file in the shop's own text editor takes: the editor, a private copy to
// edit, a question on the terminal and a replacement that keeps the file's owner and mode.
#include <string>
#include <string_view>

// The editor's command: $VISUAL, else $EDITOR, else nano (which every Debian has), else vi.
std::string EditorCommand();
// Runs the editor on File on this terminal and waits; its exit status, -1 when it did not run.
int RunEditor(const std::string& File);
// A new file only this user may read, in $TMPDIR or /tmp, holding Bytes; its path. Name ends
// the file's name (an editor picks its syntax by it). Raises EFCreateError.
std::string WritePrivateCopy(const std::string& Name, std::string_view Bytes);
// Asks the question on the terminal; true for an empty answer or one beginning with y. False
// when there is no terminal to ask on.
bool AskYes(const std::string& Question);
// Replaces File at once with Bytes (atomically, flushed), keeping its owner and mode. Raises
// EFCreateError and leaves the old file when it cannot.
void ReplaceKeepingOwner(const std::string& File, std::string_view Bytes);
