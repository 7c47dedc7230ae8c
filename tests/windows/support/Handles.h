// The handles that the process holds open, by the kind of object: "Event", "Key", "Thread"...
#pragma once

#include <map>
#include <string>

// Wine does not keep the count that GetProcessHandleCount reads, so each handle is looked at.
std::map<std::wstring, int> CountOpenHandles();
