// Exchanges the conversation forms and the pile-up share: the CQ and its
// answer, the two requests to send slower with their "V" signals, the
// repeats of a callsign or a detail, and the QSL-by-box sentence.
#pragma once

#include <array>
#include <string>

#include "qso/qso_run.h"

namespace kv {

// Station 1's CQ; except in a pile-up, station 2's answer with the QRS and
// callsign-repeat exchanges that the speeds and readability call for.
void call_and_answer(QsoRun& q);
// Station 2 asks a station 1 more than 3 WPM faster to slow down; station 1
// sends "V" signals one WPM slower each and keeps the last speed.
void qrs_for_station1(QsoRun& q);
// The mirror case: station 1 asks station 2 to slow down.
void qrs_for_station2(QsoRun& q);
// Station 1 did not copy station 2's call; station 2 sends it again.
void ask_call_again(QsoRun& q);
// None, one or two repeats of a name, report or QTH, as station 1's
// readability calls for.
void ask_details_again(QsoRun& q);
void ask_detail_again(QsoRun& q);
// Draws a new box and zip for a station other than the home station and
// returns its " PSE QSL VIA BOX" sentence (not sent).
std::string box_request(QsoRun& q, QsoStation& station);

// The routes in the order a draw of 1..4 numbers them: the pile-up and forms
// 1 and 3 number them one way, forms 2 and 4 another.
using QslRouteOrder = std::array<QslRoute, 4>;
inline constexpr QslRouteOrder kRoutesBoxSecond = {QslRoute::bureau, QslRoute::box,
                                                   QslRoute::manager, QslRoute::cba};
inline constexpr QslRouteOrder kRoutesBoxLast = {QslRoute::bureau, QslRoute::cba, QslRoute::manager,
                                                 QslRoute::box};
// Draws the route `station` asks for; the home station always takes its box
// (the draw is made all the same).
QslRoute draw_qsl_route(QsoRun& q, const QsoStation& station, const QslRouteOrder& order);

}  // namespace kv
