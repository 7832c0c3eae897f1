#pragma once
// zolva-script check FILE.lua: runs a launcher script as the client would (with _launcher and
// the script classes, on the in-memory window system) and prints its script errors.
// Exit code 0 when the script ran without error, 1 when it failed or cannot be read.
int CheckCommand(const char* file);
