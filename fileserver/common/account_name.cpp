/*
 * Narrows the protocol's general name rule to login names by also refusing a blank or colon
 * anywhere.
 */
#include "fileserver/common/account_name.h"

#include <algorithm>

#include "platform/netware/fileserver_protocol.h"

namespace dw::fileserver {

bool ValidAccountName(std::string_view name) {
    if (!netware::ValidName(name)) return false;
    return std::none_of(name.begin(), name.end(), [](char c) { return c == ' ' || c == ':'; });
}

}  // namespace dw::fileserver
