// The handles that the process holds open, by the kind of object: "Event", "Key", "Thread"...
#pragma once

#include <map>
#include <string>

// Read from the system's list of all handles, since Wine does not keep the count that GetProcessHandleCount reads.
std::map<std::wstring, int> CountOpenHandles();
