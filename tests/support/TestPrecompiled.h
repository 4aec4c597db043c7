// Headers every test program reads (the test support pulls in all of QtTest and QtCore),
// parsed once for all of them.
#pragma once

#include "QtPrecompiled.h"

#include <QtGui/QGuiApplication>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
