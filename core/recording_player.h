// Playing a world's recording: the world made again from its seed and
// width, and every key and typed line of its history played on it as the
// world loop plays them. Nothing of the player's worlds is opened, locked or
// written.
#pragma once

#include <string>

// Plays the recording at `recordingFile` to its end and writes the world as
// it then stands to `outFile`. Every save the recording notes on the way
// must be the world the replay reaches there, byte for byte: a recording
// that does not give back its own saves is refused, and nothing is written.
// Returns why it was refused, empty after a good replay.
std::string replayRecordingToSave(const std::string& recordingFile, const std::string& outFile);
