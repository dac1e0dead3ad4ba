// The runner's settings: `archive`, `text_attr` and `banner_attr`, one `name = value` a line in
// $XDG_CONFIG_HOME/kestrelwick/kestrelwick.conf (else ~/.config/...), overridden by the
// environment's KESTRELWICK_ARCHIVE, KESTRELWICK_TEXT_ATTR and KESTRELWICK_BANNER_ATTR.
#pragma once

#include <string>

namespace runner {

// The setting `name`, or `fallback` when neither the environment nor the file sets it.
std::string setting(const std::string& name, const std::string& fallback);

// The archive's address: the setting, else $XDG_DATA_HOME/kestrelwick/results.db (else
// ~/.local/share/...).
std::string archive_setting();

}  // namespace runner
