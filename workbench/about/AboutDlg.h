#pragma once
// The about box of both programs: the picture, the product line, the version
// text, the owner and organisation and the operating system's line, with
// one button "确定".

#include <QDialog>
#include <QPixmap>

#include "workbench/about/AboutInfo.h"

class QLabel;

namespace plc {

class CAboutDlg : public QDialog {
public:
    CAboutDlg(AboutProduct product, const AboutTexts& texts, QWidget* parent = nullptr);

    AboutProduct Product() const { return m_product; }

    // The picture of the box: bitmap 150 of the development system or
    // bitmap 134 of the runtime, drawn here.
    static QPixmap Picture(AboutProduct product);

private:
    AboutProduct m_product;
};

}  // namespace plc
