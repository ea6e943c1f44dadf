#pragma once
// The list of every file the launcher creates, "installed_files.txt" in the current
// folder, so that an uninstaller can remove them: one "<current folder>\<path>" line each,
// with "\" as the separator.

namespace qv::launcher {

// Appends the path; nothing happens when the list cannot be opened.
void RecordInstalledFile(const char* path);

} // namespace qv::launcher
