/*
 * Gives print forms a preview and several ways to write a report or a data set to a file. The
 * export routines work on the report, data set and path they are given and do not depend on each
 * other; exportar_relatorio passes both sources on to the TF_RelatorioExportar dialog. Errors from
 * the writers go on to the caller, except in exportar_excel2, which turns platform::Error into a
 * message.
 */
#include "forms/C_Print_Form5.h"

#include "forms/U_Preview.h"
#include "forms/U_RelatorioExportar.h"
#include "forms/relatorio_planilha.h"
#include "forms/wait_cursor.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/dataset.h"
#include "platform/db/query.h"
#include "platform/desktop/xlsx_writer.h"
#include "platform/i18n/form_translation.h"
#include "platform/report/output.h"
#include "platform/report/print_dialog.h"
#include "platform/report/report.h"
#include "platform/ui/message_dialogs.h"
#include "platform/ui/modal_runner.h"

#include <QFileInfo>
#include <QStyle>
#include <QToolButton>
#include <memory>

namespace {
const QString kOverwrite =
    QStringLiteral("O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?");
const QString kExported = QStringLiteral("Relatório exportado com sucesso");
} // namespace

TF_Print_Form5::TF_Print_Form5(QWidget* parent)
    : forms::PrintForm(parent,
                       {forms::kCurrentGeneration, "F_Print_Form5",
                        QStringLiteral("Exibir o relatório em vídeo"), QStringLiteral("Imprimir o relatório"),
                        QStringLiteral("Fechar a janela"), QSize(), forms::MemoEnter::Keeps}),
      PrintDialog1(new report::PrintDialog(this)), siLang_F_Print_Form5(new i18n::FormTranslation(this))
{
    B_Exportar = addToolButton(QStringLiteral("B_Exportar"), QStringLiteral("E&xportar"), QString(),
                               style()->standardIcon(QStyle::SP_DriveFDIcon));
    B_Envia = addToolButton(QStringLiteral("B_Envia"), QStringLiteral("&Envia"), QString(),
                            style()->standardIcon(QStyle::SP_ArrowForward));
    // Both buttons exist from the start, so a descendant that uses one only has to make it
    // visible.
    setToolButtonVisible(B_Exportar, false);
    setToolButtonVisible(B_Envia, false);

    PrintDialog1->setObjectName(QStringLiteral("PrintDialog1"));
    PrintDialog1->allowPageNumbers = true;
    siLang_F_Print_Form5->setObjectName(QStringLiteral("siLang_F_Print_Form5"));
}

// Defined here, where the classes that the header only declares are complete.
TF_Print_Form5::~TF_Print_Form5() = default;

// ------------------------------------------------------------------------------------------------
// Preview and export

void TF_Print_Form5::Preview(QObject*, report::Report& Report)
{
    // The window is local to this call, so Report has to stay alive only until Execute returns.
    TF_Preview preview;
    preview.Execute(Report);
}

void TF_Print_Form5::exportar_pdf(report::Report& ppRelatorio, const QString& caminho)
{
    // An answer other than Yes leaves the existing file as it is. The parameters hide the members
    // ppRelatorio and caminho, which play no part here.
    if (QFileInfo::exists(caminho) &&
        ui::messageDlg(ui::DialogKind::Warning, QString(), kOverwrite,
                       ui::Buttons(ui::Button::Yes) | ui::Button::No) != ui::Button::Yes)
        return;
    // If generating or writing throws, the success message is skipped.
    report::writePdf(ppRelatorio.generate(), caminho);
    ui::information(kExported);
}

void TF_Print_Form5::exportar_excel2(db::DataSet& Q_Registro, const QString& caminho)
{
    // Exceptions of other types pass through. Unlike the other two exports, this one asks nothing
    // about an existing file.
    try {
        desktop::writeXlsx(forms::sheetByFieldKind(Q_Registro), caminho);
    } catch (const platform::Error& e) {
        // The cause as it is: the file is written here, no office program is involved.
        ui::information(QStringLiteral("Erro ao Gerar Arquivo! %1").arg(e.message()));
        return;
    }
    if (ui::messageDlg(ui::DialogKind::Confirmation, QStringLiteral(".:: Processo Concluído ::."),
                       QStringLiteral("Exportação concluída! \r\nDeseja visualizar a planilha?"),
                       ui::Buttons(ui::Button::Yes) | ui::Button::No) == ui::Button::Yes)
        AbrePlanilha(caminho);
}

void TF_Print_Form5::exportar_excel(db::DataSet& Q_Registro, const QString& caminho, int NumeroTotalColunas)
{
    if (QFileInfo::exists(caminho) &&
        ui::messageDlg(ui::DialogKind::Warning, QString(), kOverwrite,
                       ui::Buttons(ui::Button::Yes) | ui::Button::No) != ui::Button::Yes)
        return;
    {
        // The inner block ends the wait cursor before the message appears, and also when writing
        // throws.
        const forms::WaitCursor wait;
        desktop::writeXlsx(forms::sheetByText(Q_Registro, NumeroTotalColunas), caminho);
    }
    ui::information(kExported);
}

void TF_Print_Form5::exportar_relatorio(db::DataSet& Q_Registro, report::Report& ppRelatorio,
                                        int NumeroTotalColunas)
{
    TF_RelatorioExportar exportar;
    // The dialog gets addresses only; both objects outlive it, because it is a local of this call
    // and is shown modally.
    exportar.Q_Registro = &Q_Registro;
    exportar.ppRelatorio = &ppRelatorio;
    exportar.NumeroTotalColunas = NumeroTotalColunas;
    ui::showModal(exportar);
}

void TF_Print_Form5::AbrePlanilha(const QString& arquivo)
{
    // A false result ends in a warning and not in an exception, so exportar_excel2 still returns
    // normally once its file is written.
    if (!AbreArquivo(arquivo))
        ui::messageDlg(
            ui::DialogKind::Warning, QStringLiteral(".:: Advertência ::."),
            QStringLiteral("Não foi possível iniciar o Microsoft Excel ou o OpenOffice.\r\nVerifique se "
                           "algum destes softwares estão instalado!"),
            ui::Button::Ok);
}
