#pragma once
// Whether this process could write where the kiosk will write, asked before it has to.
#include <string>
#include <string_view>

// "" when the folder (a kiosk path) exists and this user may create entries in it; else why not.
std::string FolderWriteProblem(std::string_view folder);
// "" when a ticket copied to the printer port (a kiosk path) would get through now, as
// CopyFileToPort writes it; else why not.
std::string PrinterPortProblem(std::string_view port);
// "" when the path (a kiosk path) is a folder; else what it is.
std::string FolderProblem(std::string_view folder);
// "" when the path (a kiosk path) is a regular file this user may read; else why not.
std::string ReadableFileProblem(std::string_view file);
// "" when root may mount a medium on the folder (a kiosk path) without the kiosk user steering
// where: a folder reached through no link, owned by root, writable by no group and no other
// user (an ACL shows as a group write bit too); else why not. The mount helper judges alike.
std::string MountPointProblem(std::string_view folder);
// Whether the system has a user of that name (a terminal has the kiosk's).
bool SystemUserExists(const std::string& name);
