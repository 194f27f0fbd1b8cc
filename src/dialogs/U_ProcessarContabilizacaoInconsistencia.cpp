#include "dialogs/U_ProcessarContabilizacaoInconsistencia.h"

#include "frame/U_MERVA.h"
#include "platform/core/format_settings.h"
#include "platform/db/query.h"
#include "platform/report/output.h"
#include "platform/ui/data_source.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/guarded.h"

#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget* parent)
    : TF_Single_Form5(parent), Q_Inconsistencia(new db::Query(this)),
      DS_Inconsistencia(new ui::DataSource(this, Q_Inconsistencia)), cxGrid1(new QTableView(clientArea())),
      cxGrid1Total(new QLabel(clientArea())), m_model(new ui::DataSetModel(this, Q_Inconsistencia))
{
    setObjectName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    setWindowTitle(QStringLiteral("Inconsistências Contábeis"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    resize(900, 500);

    Q_Inconsistencia->setObjectName(QStringLiteral("Q_Inconsistencia"));
    Q_Inconsistencia->setSqlText(QStringLiteral("SELECT I.*, SUBSTR(I.DESCRICAO_ERRO, 1, 250) DESCRICAO\n"
                                                "  FROM MERVA_FIS.INCONSISTENCIA_CONTABILIZACAO I\n"
                                                " ORDER BY I.DATA, I.ESPECIE"));
    DS_Inconsistencia->setObjectName(QStringLiteral("DS_Inconsistencia"));

    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    m_model->setColumns({{QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("Empresa")},
                         {QStringLiteral("DATA"), QStringLiteral("Data")},
                         {QStringLiteral("CHAVE"), QStringLiteral("Chave")},
                         {QStringLiteral("ESPECIE"), QStringLiteral("Espécie")},
                         {QStringLiteral("DOCUMENTO"), QStringLiteral("Documento")},
                         {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição")}});
    cxGrid1->setModel(m_model);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    cxGrid1->horizontalHeader()->setStretchLastSection(true);
    cxGrid1->verticalHeader()->hide();
    cxGrid1Total->setObjectName(QStringLiteral("cxGrid1Total"));
    auto* layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(cxGrid1, 1);
    layout->addWidget(cxGrid1Total);

    B_Imprime =
        addToolButton(QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                      QStringLiteral("Imprimir o relatório"), style()->standardIcon(QStyle::SP_FileIcon));
    ui::connectGuarded(B_Imprime, &QToolButton::clicked, this,
                       &TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick);

    Relatorio.title = QStringLiteral("Relação Inconsistências Contabilização");
    Relatorio.headerFields = {{QStringLiteral("pplbEmpresa"), QStringLiteral("Empresa:"), QString()},
                              {QStringLiteral("pplbPeriodo"), QStringLiteral("Período:"), QString()}};
    Relatorio.columns = {{QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("Empresa"), 15, Qt::AlignRight},
                         {QStringLiteral("DATA"), QStringLiteral("Data"), 20},
                         {QStringLiteral("CHAVE"), QStringLiteral("Chave"), 30},
                         {QStringLiteral("ESPECIE"), QStringLiteral("Espécie"), 15},
                         {QStringLiteral("DOCUMENTO"), QStringLiteral("Documento"), 25}};
    Relatorio.columns.append({QStringLiteral("DESCRICAO_ERRO"), QStringLiteral("Descrição"),
                              Relatorio.contentWidth() - Relatorio.columnsWidth() - Relatorio.columnGap,
                              Qt::AlignLeft, true});
    Relatorio.footerText = QStringLiteral("Merva - Sistemas Corporativos - RB");
    Relatorio.printDateCaption = QStringLiteral("Emissão:");
    Relatorio.printDateFormat = platform::FormatSettings::instance().qtShortDateFormat();
    Relatorio.pageCaption = QStringLiteral("Pag.:");

    connect(Q_Inconsistencia, &db::DataSet::dataReset, this,
            &TF_ProcessarContabilizacaoInconsistencia::atualizaTotal);
    Q_Inconsistencia->open();

    FormCreate();
}

void TF_ProcessarContabilizacaoInconsistencia::FormCreate()
{
    sEmpresaContabil = BuscaRazaoSocialEmpresa(BuscaEmpresaAtual().toDouble());
    const platform::FormatSettings& formato = platform::FormatSettings::instance();
    sPeriodoContabil = formato.formatDate(BuscaDataHoraServidor().date()) + QStringLiteral(" a ") +
                       formato.formatDate(BuscaDataHoraServidor().date());
}

void TF_ProcessarContabilizacaoInconsistencia::FormShow()
{
    TF_Single_Form5::FormShow();
}

void TF_ProcessarContabilizacaoInconsistencia::atualizaTotal()
{
    int total = 0;
    if (db::Field* empresa = Q_Inconsistencia->active()
                                 ? Q_Inconsistencia->findField(QStringLiteral("CODIGO_EMPRESA"))
                                 : nullptr)
        for (int row = 0; row < Q_Inconsistencia->recordCount(); ++row)
            if (!Q_Inconsistencia->rowValueAt(row, empresa->index()).isNull())
                ++total;
    cxGrid1Total->setText(
        platform::FormatSettings::instance().formatFloat(QStringLiteral("Total:,0"), total));
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick()
{
    RelatorioBeforePrint();
    report::printDocument(Relatorio.build(*Q_Inconsistencia));
}

void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint()
{
    Relatorio.headerField(QStringLiteral("pplbEmpresa")).text = sEmpresaContabil;
    Relatorio.headerField(QStringLiteral("pplbPeriodo")).text = sPeriodoContabil;
}
