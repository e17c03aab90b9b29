#pragma once
// The device's own identity for the guest sign-in: a random UUID made on first use and kept in
// the persistent data folder ("device-id.txt"), so every run of the client on this device
// signs in as the same guest. The model and operating-system texts come from the system.

#include <string>

namespace quelmark::backend {

inline constexpr const char* kDeviceIdFile = "device-id.txt";

// The kept UUID (lower case, hyphenated). A missing file gets a new one; a file that does not
// hold a UUID is replaced by a new one (one error logged). When the file cannot be written the
// new id is still returned (one error logged) and the next run makes another.
std::string DeviceUniqueIdentifier();
std::string DeviceModel();
std::string DeviceOperatingSystem();

}  // namespace quelmark::backend
