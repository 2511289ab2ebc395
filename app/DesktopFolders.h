// The folders the desktop game keeps its files in: the data folder (save database, log,
// screenshots, extra controller mappings) and the settings folder ("settings.ini"). By default
// they are the XDG data and config folders of the game; --data-dir puts both in one folder.
#pragma once

#include <string>

struct DesktopFolders {
    std::string data;    // ends with '/'
    std::string config;  // ends with '/'
};

// Makes the folders and hands them to the engine's file utilities. Settings that an older
// version kept in the data folder are moved to the settings folder once. False, with a message
// naming the folder, when the data folder cannot be made or written: nothing could be saved.
// A settings folder that cannot be made leaves the settings in the data folder (one log line).
// The log file "jumpgame.log" is opened in the data folder.
bool setUpDesktopFolders(const std::string& dataDirOption, DesktopFolders& out, std::string& error);

// Moves "settings.ini" from one folder to another when it is in the first and not yet in the
// second (rename, or copy and remove across file systems). True when the settings can be read
// from `to` afterwards (moved, or nothing to move); false (one log line) when the old file
// stays where it was and must still be read from there.
bool moveOldSettings(const std::string& from, const std::string& to);
