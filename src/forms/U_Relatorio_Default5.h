#pragma once

#include "platform/report/table_report.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace db {
class DataSet;
}

// The page template of the module's listings: A4, the title at the right of the page header with
// the company's logo at its left, and a footer with the system's name, the printing date and the
// page number. It prints also without rows. Descendants add the columns.
class TF_Relatorio_Default5 : public QObject
{
    Q_OBJECT
public:
    struct Texto
    {
        QString Caption;
    };
    struct Imagem
    {
        bool Enabled = true;
        int Tag = 0; // 1 once the logo was loaded
        QImage Picture;
    };
    struct Linha
    {
        bool Enabled = true;
    };
    struct Banda
    {
        QColor Color;
    };

    explicit TF_Relatorio_Default5(QObject* parent = nullptr);

    QString ReportTitle = QStringLiteral("Visualização");

    // Page header.
    Texto QRLabel1{QStringLiteral("Título do Relatório")}; // the title, set by the caller
    Imagem QRImage1;                                       // the company's logo
    Linha QRShape2;
    // Page footer.
    Texto QRLabel4{QStringLiteral(" MERVA - Sistemas Corporativos")};
    Texto QRLabel5{QStringLiteral("Emissão:")}; // before the printing date and time
    Texto QRLabel6{QStringLiteral("Página:")};  // before the page number
    Linha ShapeRodape;

    // The rows listed; none lists an empty page.
    QPointer<db::DataSet> DataSet;

    // Puts the company's logo into QRImage1 once per report; no logo, or a failure, leaves it
    // empty without a message.
    void CarregaLogotipo();

    // The pages as they print now.
    report::Document documento();
    // Shows the pages in the preview window, maximised and zoomed to the whole page.
    void Preview(QWidget* parent = nullptr);
    // Writes the pages as a PDF file.
    void SaveToFile(const QString& arquivo);

protected:
    // The layout the descendants add their columns to.
    report::TableReport& layout() { return m_layout; }
    const report::TableReport& layout() const { return m_layout; }

private:
    report::TableReport m_layout;
};
