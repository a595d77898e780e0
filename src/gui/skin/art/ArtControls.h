#pragma once

// The control pieces every look has, drawn from the look's colours and shapes.
// `frame` is the frame's number in its strip, counted from 0; the strip
// layouts are listed with the resource table in SkinArt.cpp.

#include "skin/art/ArtLooks.h"

namespace varnel::skin::art {

void pushButton(QPainter& p, const Look& look, const QRectF& r, int frame);
void checkBox(QPainter& p, const Look& look, const QRectF& r, int frame);
void radioButton(QPainter& p, const Look& look, const QRectF& r, int frame);
void checkListBox(QPainter& p, const Look& look, const QRectF& r, int frame);
void progressBar(QPainter& p, const Look& look, const QRectF& r, int frame);
void trackBar(QPainter& p, const Look& look, const QRectF& r);
void trackSlider(QPainter& p, const Look& look, const QRectF& r, int frame, bool vertical);
void scrollBarButton(QPainter& p, const Look& look, const QRectF& r, int frame);
void scrollBarThumb(QPainter& p, const Look& look, const QRectF& r, int frame);
void scrollButton(QPainter& p, const Look& look, const QRectF& r, int frame);
void tab(QPainter& p, const Look& look, const QRectF& r, int frame);
void tabLine(QPainter& p, const Look& look, const QRectF& r);
void sideChannelHandle(QPainter& p, const Look& look, const QRectF& r, int frame);
void sideChannelBar(QPainter& p, const Look& look, const QRectF& r);

}  // namespace varnel::skin::art
