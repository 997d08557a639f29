#pragma once

namespace orvane {

// "adminSetUserBanned" answered in process by the embedded back end: an
// administrator (by its stored role) bans or unbans a user it may ban.
class UserAdminEmbeddedFunctions {
public:
    static void install();
};

} // namespace orvane
