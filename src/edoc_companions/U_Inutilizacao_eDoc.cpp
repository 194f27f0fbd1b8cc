/*
 * Lets the user declare a range of NF-e or NFS-e numbers of the current company unused and lists
 * the ranges already accepted. The kind of document sits in a value shared by the whole process,
 * so it must be set before the form is shown: the history query and the sending both read it. Each
 * showing reloads the list through reabrir(), typing then fixes the operation of the range, and
 * the button runs check, confirmation, second check and sending. The protocol and reply of the
 * last sending stay readable after the form is gone.
 */
#include "edoc_companions/U_Inutilizacao_eDoc.h"
#include "edoc_companions/horarios_grade.h"
#include "edoc_companions/largura_campo.h"

#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/query.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/guarded.h"
#include "platform/ui/message_dialogs.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Kept outside the form because the static accessors must work without an instance. There is one
// set of values per process, so a later sending replaces the earlier protocol and reply.
double g_tipo = 0;
QString g_protocolo;
QString g_retorno;

// Key presses never change the operation: it changes with the mouse only.
class SemTeclado : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        // Returning true ends the event here, so the combo never sees the key; other events go on
        // as usual.
        if (evento->type() == QEvent::KeyPress)
            return true;
        return QObject::eventFilter(objeto, evento);
    }
};

} // namespace

void TF_Inutilizacao_eDoc::setarTipoInutilizacao(double pnota_servico_eletronica)
{
    g_tipo = pnota_servico_eletronica;
}

TipoInutilizacao TF_Inutilizacao_eDoc::tipoInutilizacao()
{
    return g_tipo == 0 ? TipoInutilizacao::NFe : TipoInutilizacao::NFSe;
}

QString TF_Inutilizacao_eDoc::protocolo()
{
    return g_protocolo;
}

QString TF_Inutilizacao_eDoc::retorno()
{
    return g_retorno;
}

TF_Inutilizacao_eDoc::TF_Inutilizacao_eDoc(QWidget* parent)
    : TF_Single_Form5(parent), Q_Inutilizacoes(new db::Query(this)), DS_Inutilizacoes(new ui::DataSource(this))
{
    setObjectName(QStringLiteral("F_Inutilizacao_eDoc"));
    setWindowTitle(QStringLiteral("Inutilização"));
    // The same button and icon as the CT-e's number disabling.
    B_Grava = addToolButton(QStringLiteral("B_Grava"), QStringLiteral("&Inutilizar"),
                            QStringLiteral("Inutiliza faixa de numeração"),
                            style()->standardIcon(QStyle::SP_DialogSaveButton));
    ui::connectGuarded(B_Grava, &QToolButton::clicked, this, &TF_Inutilizacao_eDoc::B_GravaClick);

    auto* layout = new QVBoxLayout(clientArea());
    auto* entrada = new QFormLayout;
    // Each field as wide as what it takes (a series, nine digits); the motive the row.
    entrada->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    // The same maximum limits the typing and sets the width. textEdited fires for the user's
    // typing only, so the clear() calls in reabrir() don't start a new range.
    const auto edit = [this, entrada](const char* nome, const QString& rotulo, int maximo) {
        auto* e = new QLineEdit(clientArea());
        e->setObjectName(QLatin1String(nome));
        e->setMaxLength(maximo);
        larguraDoCampo(*e, maximo);
        entrada->addRow(rotulo, e);
        connect(e, &QLineEdit::textEdited, this, [this] { iniciarLinha(); });
        return e;
    };
    DBEdit1 = edit("DBEdit1", QStringLiteral("Série"), 3);
    DBEdit2 = edit("DBEdit2", QStringLiteral("Faixa Inicial"), 9);
    DBEdit3 = edit("DBEdit3", QStringLiteral("Faixa Final"), 9);
    DBEdit4 = edit("DBEdit4", QStringLiteral("Motivo"), 60);
    cmbOperacao = new QComboBox(clientArea());
    cmbOperacao->setObjectName(QStringLiteral("cmbOperacao"));
    cmbOperacao->addItems({QStringLiteral("0 - Entrada"), QStringLiteral("1 - Saída")});
    // The index is what goes out as the operation, so the order of the entries must keep matching
    // the digit in their texts: index 1 is "1 - Saída".
    cmbOperacao->setCurrentIndex(1);
    // The filter is a child of the combo and is deleted with it.
    cmbOperacao->installEventFilter(new SemTeclado(cmbOperacao));
    entrada->addRow(QStringLiteral("Operação"), cmbOperacao);
    layout->addLayout(entrada);

    Q_Inutilizacoes->setObjectName(QStringLiteral("Q_Inutilizacoes"));
    DS_Inutilizacoes->setDataSet(Q_Inutilizacoes);
    cxGrid1 = new ui::DBGrid(clientArea());
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setDataSource(DS_Inutilizacoes);
    cxGrid1->setReadOnly(true);
    const auto coluna = ui::DataSetModel::columnsOf(QStringLiteral("cxGrid1"));
    cxGrid1->setColumns({coluna("SERIE", QStringLiteral("Série")), coluna("NUMERO_INICIAL", QStringLiteral("Faixa Inicial")),
                         coluna("NUMERO_FINAL", QStringLiteral("Faixa Final")),
                         coluna("MOTIVO_FORMATADO", QStringLiteral("Motivo")), coluna("DATA_CRIACAO", QStringLiteral("Data")),
                         coluna("NUMERO_PROTOCOLO", QStringLiteral("Protocolo")),
                         coluna("USUARIO_CRIACAO", QStringLiteral("Usuário")),
                         coluna("INDICADOR_OPERACAO", QStringLiteral("Operação"))});
    cxGrid1->horizontalHeader()->setStretchLastSection(true);
    // The range's date beside the authority's protocol: on the company state's clock, as every
    // fiscal time the managers show.
    edoc::horariosDaGradeNoEstado(*cxGrid1, {QStringLiteral("DATA_CRIACAO")});
    layout->addWidget(cxGrid1, 1);
    resize(760, 480);
    FormCreate();
}

TF_Inutilizacao_eDoc::~TF_Inutilizacao_eDoc() = default;

void TF_Inutilizacao_eDoc::FormShow()
{
    TF_Single_Form5::FormShow();
    reabrir();
    DBEdit1->setFocus();
}

// Brings the form back to an empty entry panel and a fresh list. The SQL is chosen again each time
// because the kind of document may have changed since the last showing. Setting the operation back
// to -1 lets the next range take the combo's value anew.
void TF_Inutilizacao_eDoc::reabrir()
{
    Q_Inutilizacoes->close();
    Q_Inutilizacoes->setSqlText(sqlHistoricoInutilizacoes(tipoInutilizacao()));
    Q_Inutilizacoes->paramByName(QStringLiteral("CODIGO_EMPRESA")).setValue(BuscaEmpresaAtual());
    Q_Inutilizacoes->open();
    for (QLineEdit* e : {DBEdit1, DBEdit2, DBEdit3, DBEdit4})
        e->clear();
    m_operacaoLinha = -1;
}

// Only the first call after reabrir() has an effect. With the combo at 1 when the series is typed,
// moving it to 0 before the last number still leaves this range with operation 1.
void TF_Inutilizacao_eDoc::iniciarLinha()
{
    if (m_operacaoLinha < 0)
        m_operacaoLinha = cmbOperacao->currentIndex();
}

void TF_Inutilizacao_eDoc::B_GravaClick()
{
    // A range the authority would refuse is refused before anyone is asked to confirm it.
    verificarFaixaDigitada();
    if (ui::confirmation(QStringLiteral("Deseja realmente Inutilizar essa faixa de numeração?")) != ui::Button::Yes)
        return;
    inutiliza();
}

FaixaInutilizacao TF_Inutilizacao_eDoc::verificarFaixaDigitada()
{
    // Covers a click on the button before anything was typed, when the operation would still be
    // -1.
    iniciarLinha();
    FaixaInutilizacao faixa;
    faixa.serie = DBEdit1->text();
    faixa.numeroInicial = DBEdit2->text();
    faixa.numeroFinal = DBEdit3->text();
    faixa.motivo = DBEdit4->text();
    faixa.indicadorOperacao = m_operacaoLinha;
    if (const auto recusa = verificarFaixaInutilizacao(faixa)) {
        if (recusa->aviso)
            ui::warning(recusa->mensagem);
        else
            ui::error(recusa->mensagem);
        // The throw carries the refusal past the callers: B_GravaClick() never reaches its
        // question and inutiliza() never reaches the sending.
        throw platform::Abort();
    }
    return faixa;
}

void TF_Inutilizacao_eDoc::inutiliza()
{
    // Checked here again because this method is public and may be called without the button.
    const FaixaInutilizacao faixa = verificarFaixaDigitada();
    InutilizacaoEdoc inutilizacao(tipoInutilizacao());
    QString mensagem;
    try {
        // An Abort passes through untouched, while other exceptions are shown here and end the
        // attempt with the typed range, protocol and reply as they were.
        mensagem = inutilizacao.inutilizarFaixa(faixa, BuscaEmpresaAtual().toDouble());
    } catch (const platform::Abort&) {
        throw;
    } catch (const std::exception& e) {
        ui::error(QStringLiteral("Problemas ao inutilizar faixa de numeração!\r") + platform::messageOf(e));
        return;
    }
    // Copied even when the protocol came back empty, so the accessors describe the last sending
    // that returned, accepted or not.
    g_protocolo = inutilizacao.protocolo();
    g_retorno = inutilizacao.retorno();
    ui::information(mensagem);
    // Only a stored range empties the entry panel; a refused one stays for correction.
    if (!inutilizacao.protocolo().isEmpty())
        reabrir();
}
