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

// Plays the recording in the terminal with the game's own frames, at the
// pace it was played (a pause over 2 s shortened). Space pauses and goes on,
// + and - change the speed, . plays one entry while paused, q or Escape
// ends; after the last entry the world stays until a key. The game's texts
// are in `language`. Returns why it could not be played, empty otherwise.
std::string watchRecording(const std::string& recordingFile, const std::string& language = "English");

// Films the recording as an asciicast v2 file at `outFile`, `columns` by
// `rows`, its frames at the pace it was played (a pause over 2 s
// shortened), its header's theme the game's sixteen colours, its texts in
// `language`. Shows nothing. Returns why it could not be, empty after a good
// one.
std::string castRecording(const std::string& recordingFile, const std::string& outFile, int columns, int rows,
                          const std::string& language = "English");
