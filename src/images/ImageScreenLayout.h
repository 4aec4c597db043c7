#pragma once

// The image screen's sizes that follow the window: the gallery's and the library's columns,
// the reference preview and the viewer's prompt.
namespace ImageScreenLayout {

// Gallery tiles of 215 points, 8 apart; at least one column.
int galleryColumnCount(double width);
// Library tiles of 190 points, 8 apart; at least one column.
int libraryColumnCount(double width);
// The reference preview's side: 22 % of the width, kept within 176 to 264.
double previewSide(double width);
// The viewer's prompt area: as high as its text, at most 80, and no higher than the room the
// other cards leave above the actions (the sheet's own sizes do not always fit).
double viewerPromptHeight(double room, double textHeight);

} // namespace ImageScreenLayout
