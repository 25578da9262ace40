// The folders a test's program state goes to: its own, never the user's.
#pragma once

class QTemporaryDir;

// XDG_CONFIG_HOME becomes dir/config and XDG_STATE_HOME dir/state, so the
// settings, journals and save backups are the test's own.
void useFoldersIn(const QTemporaryDir& dir);
