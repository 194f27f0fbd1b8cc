#include "edoc_companions/U_Inutilizacao_CTe.h"
#include "edoc_companions/horarios_grade.h"
#include "edoc_companions/largura_campo.h"

#include "edoc_core/cliente_manager_edoc.h"
#include "edoc_core/cte/inutilizacao_cte.h"
#include "forms/C_PesquisaGlobal5.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/guarded.h"
#include "platform/ui/message_dialogs.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

QLineEdit* criarEdit(QWidget* pai, const char* nome, int tamanho, bool numerico)
{
    auto* edit = new QLineEdit(pai);
    edit->setObjectName(QLatin1String(nome));
    edit->setMaxLength(tamanho);
    if (numerico)
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    return edit;
}

} // namespace

TF_Inutilizacao_CTe::TF_Inutilizacao_CTe(QWidget* parent)
    : TF_DetailGrid5(parent), Q_Empresa(new db::Query(this)), Q_Inutilizacoes(new db::Query(this)),
      DS_Inutilizacoes(new ui::DataSource(this)), m_cliente(std::make_unique<ClienteManagerEdoc>())
{
    setObjectName(QStringLiteral("F_Inutilizacao_CTe"));
    setWindowTitle(QStringLiteral("Inutilização CTe"));
    B_Grava->setText(QStringLiteral("&Inutilizar"));
    B_Grava->setToolTip(QStringLiteral("Inutiliza faixa de numeração"));
    setToolButtonVisible(B_Novo, false);
    Novo1->setEnabled(false);

    auto* layout = new QVBoxLayout(clientArea());
    auto* entrada = new QFormLayout;
    // Each field as wide as what it takes (a series, nine digits); the motive the row.
    entrada->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    DBLookupComboBox1 = new QComboBox(clientArea());
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    entrada->addRow(QStringLiteral("Empresa"), DBLookupComboBox1);
    auto* linhaEmitente = new QHBoxLayout;
    edtEmitente = criarEdit(clientArea(), "edtEmitente", 12, true);
    edtEmitente->installEventFilter(this);
    sbEmitente = new QToolButton(clientArea());
    sbEmitente->setObjectName(QStringLiteral("sbEmitente"));
    sbEmitente->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    lblEmitente = new QLabel(clientArea());
    lblEmitente->setObjectName(QStringLiteral("lblEmitente"));
    linhaEmitente->addWidget(edtEmitente);
    linhaEmitente->addWidget(sbEmitente);
    linhaEmitente->addWidget(lblEmitente, 1);
    entrada->addRow(QStringLiteral("Emitente"), linhaEmitente);
    DBEdit1 = criarEdit(clientArea(), "DBEdit1", 3, true);
    DBEdit2 = criarEdit(clientArea(), "DBEdit2", 9, true);
    DBEdit3 = criarEdit(clientArea(), "DBEdit3", 9, true);
    DBEdit4 = criarEdit(clientArea(), "DBEdit4", 60, false);
    for (auto [campo, tamanho] : {std::pair{DBEdit1, 3}, std::pair{DBEdit2, 9}, std::pair{DBEdit3, 9}, std::pair{DBEdit4, 60}})
        larguraDoCampo(*campo, tamanho);
    entrada->addRow(QStringLiteral("Série"), DBEdit1);
    entrada->addRow(QStringLiteral("Faixa Inicial"), DBEdit2);
    entrada->addRow(QStringLiteral("Faixa Final"), DBEdit3);
    entrada->addRow(QStringLiteral("Motivo"), DBEdit4);
    layout->addLayout(entrada);

    Q_Empresa->setObjectName(QStringLiteral("Q_Empresa"));
    Q_Empresa->setSqlText(QStringLiteral(
        "SELECT /*PRG#5193*/ E.CODIGO_EMPRESA \"Empresa\", '(' || TO_CHAR(E.CODIGO_EMPRESA, '09') || ') ' || "
        "E.RAZAO_SOCIAL \"Razão Social\" FROM MERVA_FIS.EMPRESA E WHERE E.CODIGO_EMPRESA IN "
        "(SELECT P.CODIGO_EMPRESA FROM MERVA.EMPRESAS_PERMITIDAS P) ORDER BY 2"));
    Q_Inutilizacoes->setObjectName(QStringLiteral("Q_Inutilizacoes"));
    Q_Inutilizacoes->setSqlText(sqlHistoricoInutilizacaoCTe());
    DS_Inutilizacoes->setDataSet(Q_Inutilizacoes);
    cxGrid1 = new ui::DBGrid(clientArea());
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setDataSource(DS_Inutilizacoes);
    cxGrid1->setReadOnly(true);
    cxGrid1->setColumns({{QStringLiteral("SERIE"), QStringLiteral("Série")},
                         {QStringLiteral("NUMERO_INICIAL"), QStringLiteral("Faixa Inicial")},
                         {QStringLiteral("NUMERO_FINAL"), QStringLiteral("Faixa Final")},
                         {QStringLiteral("MOTIVO_FORMATADO"), QStringLiteral("Motivo")},
                         {QStringLiteral("DATA_CRIACAO"), QStringLiteral("Data")},
                         {QStringLiteral("NUMERO_PROTOCOLO"), QStringLiteral("Protocolo")},
                         {QStringLiteral("USUARIO_CRIACAO"), QStringLiteral("Usuário")}});
    edoc::horariosDaGradeNoEstado(*cxGrid1, {QStringLiteral("DATA_CRIACAO")});
    layout->addWidget(cxGrid1, 1);

    connect(sbEmitente, &QToolButton::clicked, this, [this] { ui::runGuarded([this] { sbEmitenteClick(); }); });
    connect(edtEmitente, &QLineEdit::editingFinished, this, [this] { ui::runGuarded([this] { edtEmitenteExit(); }); });
    connect(DBLookupComboBox1, qOverload<int>(&QComboBox::activated), this,
            [this] { ui::runGuarded([this] { DBLookupComboBox1CloseUp(); }); });
    resize(720, 480);
    FirstTabField = DBEdit1;
}

TF_Inutilizacao_CTe::~TF_Inutilizacao_CTe() = default;

void TF_Inutilizacao_CTe::fncSetEmitente(double pEmitente)
{
    vEmitente = pEmitente;
}

int TF_Inutilizacao_CTe::empresaSelecionada() const
{
    return DBLookupComboBox1->currentData().toInt();
}

void TF_Inutilizacao_CTe::FormShow()
{
    TF_DetailGrid5::FormShow();
    Q_Empresa->close();
    Q_Empresa->open();
    DBLookupComboBox1->clear();
    for (Q_Empresa->first(); !Q_Empresa->eof(); Q_Empresa->next())
        DBLookupComboBox1->addItem(Q_Empresa->fieldByName(QStringLiteral("Razão Social")).asString(),
                                   int(Q_Empresa->fieldByName(QStringLiteral("Empresa")).asInteger()));
    DBLookupComboBox1->setCurrentIndex(DBLookupComboBox1->findData(BuscaEmpresaAtual().toInt()));
    if (vEmitente <= 0) {
        setarEmitenteDefault();
    } else {
        edtEmitente->setText(QString::number(qint64(vEmitente)));
        edtEmitenteExit();
    }
    DBEdit1->setFocus(Qt::OtherFocusReason);
}

void TF_Inutilizacao_CTe::setarEmitenteDefault()
{
    const std::optional<TransportadorCTe> padrao = emitentePadraoCTe(empresaSelecionada());
    if (!padrao) {
        atualizaGrid();
        return;
    }
    m_idEntidadeEmit = padrao->id_entidade;
    if (edtEmitente->text().toLongLong() == 0)
        edtEmitente->setText(QString::number(padrao->codigo_entidade));
    edtEmitenteExit();
}

void TF_Inutilizacao_CTe::edtEmitenteExit()
{
    const std::optional<TransportadorCTe> transportador = transportadorCTe(edtEmitente->text().toLongLong());
    lblEmitente->setText(transportador ? transportador->nome : QString());
    m_idEntidadeEmit = transportador ? transportador->id_entidade : 0;
    atualizaGrid();
}

void TF_Inutilizacao_CTe::atualizaGrid()
{
    Q_Inutilizacoes->close();
    Q_Inutilizacoes->paramByName(QStringLiteral("ID_ENTIDADE_EMIT")).setAsFloat(m_idEntidadeEmit);
    Q_Inutilizacoes->open();
}

void TF_Inutilizacao_CTe::DBLookupComboBox1CloseUp()
{
    atualizaGrid();
    setarEmitenteDefault();
}

void TF_Inutilizacao_CTe::sbEmitenteClick()
{
    edtEmitente->setFocus(Qt::OtherFocusReason);
    const QVariant escolhido = pesquisaGlobal5().Open(
        QStringLiteral("SELECT E.CODIGO_ENTIDADE \"Emitente\", E.NOME \"Razão Social\", E.ID_ENTIDADE "
                       "FROM MERVA_VEN.ENTIDADE E JOIN MERVA_VEN.TRANSPORTADORA T ON T.ID_ENTIDADE = E.ID_ENTIDADE "
                       "WHERE NVL(T.GERAR_CONHECIMENTO_TRANSPORTE, 0) = 1 ORDER BY E.NOME"),
        1, 2, 3, pgWordSearch);
    if (!escolhido.isNull())
        edtEmitente->setText(QString::number(escolhido.toLongLong()));
    edtEmitenteExit();
}

bool TF_Inutilizacao_CTe::eventFilter(QObject* watched, QEvent* event)
{
    // F3 in the emitter's code opens its search.
    if (watched == edtEmitente && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_F3) {
        ui::runGuarded([this] { sbEmitenteClick(); });
        return true;
    }
    return TF_DetailGrid5::eventFilter(watched, event);
}

void TF_Inutilizacao_CTe::B_GravaClick()
{
    try {
        // A range the authority would refuse is refused before anyone is asked to confirm it.
        verificarFaixaDigitada();
        if (ui::confirmation(QStringLiteral("Deseja realmente Inutilizar essa faixa de numeração?")) != ui::Button::Yes)
            return;
        inutiliza();
    } catch (const platform::Abort&) {
        // Stopped by the user, or its message was already shown.
    }
}

FaixaInutilizacaoCTe TF_Inutilizacao_CTe::verificarFaixaDigitada()
{
    FaixaInutilizacaoCTe faixa;
    faixa.serie = DBEdit1->text();
    faixa.numeroInicial = DBEdit2->text();
    faixa.numeroFinal = DBEdit3->text();
    faixa.motivo = DBEdit4->text();
    faixa.idEntidadeEmit = m_idEntidadeEmit;
    faixa.codigoEmpresa = empresaSelecionada();
    verificarFaixaInutilizacaoCTe(faixa);
    return faixa;
}

void TF_Inutilizacao_CTe::inutiliza()
{
    const FaixaInutilizacaoCTe faixa = verificarFaixaDigitada();
    if (!InutilizacaoCTe(*m_cliente).inutilizarFaixa(faixa))
        return;
    // The next range of the same company and emitter.
    for (QLineEdit* edit : {DBEdit1, DBEdit2, DBEdit3, DBEdit4})
        edit->clear();
    atualizaGrid();
}
