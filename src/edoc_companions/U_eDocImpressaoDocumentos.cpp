/*
 * Offers, through four check boxes, the documents available for the CT-e in key list 16, and
 * prints or previews the ticked ones. A single query finds them: showing the dialog opens it and
 * sets the boxes from its TIPO codes, and the buttons later walk the same rows. Contract and
 * declaration rows are produced from templates through ImpressaoModelos, while the freight letter
 * and the fuel-supply report are delegated to the manager interface. Key list 16 has to be filled
 * before the dialog is shown, because the buttons do not reopen the query.
 */
#include "edoc_companions/U_eDocImpressaoDocumentos.h"

#include "edoc_companions/impressao_modelos.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/query.h"
#include "platform/ui/message_dialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QToolButton>
#include <QVBoxLayout>

// The QPointer turns null by itself when the dialog is destroyed, so code reaching the dialog
// through this global can test it first.
QPointer<TF_eDocImpressaoDocumentos> F_eDocImpressaoDocumentos;

namespace {

// The CT-e handed in (key list 16), and a template the connected user may use.
const QString kCteDaLista = QStringLiteral("C.ID_CTE IN (SELECT NUMERO FROM MERVA.CLAUSULA_IN WHERE CHAVE = 16)");
// The condition refers to alias M, so it can only be appended to a SELECT that joins
// MODELO_DOCUMENTO. The template must lie in a folder of a document group that lists the connected
// database user.
const QString kAcessoModelo = QStringLiteral(
    "EXISTS (SELECT 1 FROM MERVA.GRUPO_DOCUMENTO_PASTA PASTA JOIN MERVA.GRUPO_DOCUMENTO_USUARIO GRUPO "
    "ON GRUPO.ID_GRUPO_DOCUMENTO = PASTA.ID_GRUPO_DOCUMENTO WHERE PASTA.ID_GRUPO_DOCUMENTO_PASTA = "
    "M.ID_GRUPO_DOCUMENTO_PASTA AND GRUPO.USUARIO = TRIM(USER))");
// A trip subcontracted to a carrier that is not one of the companies.
const QString kSubcontratada = QStringLiteral(
    "EXISTS (SELECT 1 FROM MERVA_FIS.CTE_VIAGEM_PEDIDO VP "
    "JOIN MERVA_FIS.CTE_VIAGEM V ON V.ID_CTE_VIAGEM = VP.ID_CTE_VIAGEM "
    "JOIN MERVA_VEN.ENTIDADE E ON E.CODIGO_ENTIDADE = V.SUBCONTRATADO_ID_ENTIDADE "
    "JOIN MERVA_VEN.TRANSPORTADORA T ON T.ID_ENTIDADE = E.ID_ENTIDADE "
    "WHERE VP.ID_CTE = C.ID_CTE AND NVL(V.SUBCONTRATACAO, 0) = 1 "
    "AND NOT EXISTS (SELECT 1 FROM MERVA_FIS.EMPRESA EMP WHERE EMP.CGC = E.CPF_CNPJ))");
// These columns follow five others in each SELECT of the union, which makes ID_CTE column 6, the
// one the final ORDER BY sorts on. The trailing space separates the list from the FROM appended to
// it.
const QString kColunasCte = QStringLiteral("C.ID_CTE, C.SITUACAO, C.FORMA_EMISSAO, C.NUMERO_DOCUMENTO ");

// Joins four SELECTs, one per document kind: CO contract, DE declaration, CA freight letter and AB
// fuel supply. CA and AB have no template, so they return 0 and NULLs in the template columns to
// keep the union's shape. "ORDER BY 6, 2" sorts by ID_CTE and then by kind, which keeps the
// documents of one CT-e together: AB, CA, CO, DE.
QString sqlDocumentos()
{
    // The first SELECT names the columns for the whole union, so the aliases TIPO and
    // TIPO_DOCUMENTO appear only here. In the DE part, TOMADOR_PAPEL picks the entity whose
    // declarations apply: 3 takes DESTINATARIO_ID_ENTIDADE, for instance, and a value outside 0 to
    // 4 gives NULL, which joins to nothing. That part also skips a CT-e that another one has
    // replaced.
    return QStringLiteral("SELECT M.ID_MODELO_DOCUMENTO, 'CO' TIPO, M.NOME_ARQUIVO, M.MODELO, M.TIPO TIPO_DOCUMENTO, ") +
           kColunasCte +
           QStringLiteral("FROM MERVA_FIS.CTE C JOIN MERVA_VEN.PARAMETROS PV ON PV.CODIGO_EMPRESA = C.CODIGO_EMPRESA "
                          "JOIN MERVA.MODELO_DOCUMENTO M ON M.ID_MODELO_DOCUMENTO = PV.ID_MODELO_DOCUMENTO_CONTRATO "
                          "WHERE ") +
           kCteDaLista + QStringLiteral(" AND C.TIPO_CTE IN (0, 3) AND ") + kSubcontratada + QStringLiteral(" AND ") +
           kAcessoModelo +
           QStringLiteral(" UNION ALL SELECT M.ID_MODELO_DOCUMENTO, 'DE', M.NOME_ARQUIVO, M.MODELO, M.TIPO, ") +
           kColunasCte +
           QStringLiteral("FROM MERVA_FIS.CTE C JOIN MERVA_VEN.DOCUMENTOS_TRANSPORTADORA D ON D.CODIGO_EMPRESA = "
                          "C.CODIGO_EMPRESA AND D.ID_ENTIDADE = DECODE(C.TOMADOR_PAPEL, 0, C.REMETENTE_ID_ENTIDADE, "
                          "1, C.EXPEDIDOR_ID_ENTIDADE, 2, C.RECEBEDOR_ID_ENTIDADE, 3, C.DESTINATARIO_ID_ENTIDADE, "
                          "4, C.TOMADOR_ID_ENTIDADE) "
                          "JOIN MERVA.MODELO_DOCUMENTO M ON M.ID_MODELO_DOCUMENTO = D.ID_MODELO_DOCUMENTO WHERE ") +
           kCteDaLista +
           QStringLiteral(" AND C.TIPO_CTE IN (0, 3) AND NOT EXISTS (SELECT 1 FROM MERVA_FIS.CTE S "
                          "WHERE S.ID_CTE_SUBSTITUIDO = C.ID_CTE) AND ") +
           kAcessoModelo + QStringLiteral(" UNION ALL SELECT 0, 'CA', NULL, NULL, NULL, ") + kColunasCte +
           QStringLiteral("FROM MERVA_FIS.CTE C WHERE ") + kCteDaLista +
           QStringLiteral(" AND C.TIPO_CTE IN (0, 3) AND EXISTS (SELECT 1 FROM MERVA_FIS.CTE_CARTA_FRETE F "
                          "WHERE F.ID_CTE = C.ID_CTE) AND ") +
           kSubcontratada + QStringLiteral(" UNION ALL SELECT 0, 'AB', NULL, NULL, NULL, ") + kColunasCte +
           QStringLiteral("FROM MERVA_FIS.CTE C WHERE ") + kCteDaLista +
           QStringLiteral(" AND EXISTS (SELECT 1 FROM MERVA_FIS.CTE_VIAGEM_PEDIDO VP "
                          "JOIN MERVA_FIS.CTE_VIAGEM_ABASTECIMENTO A ON A.ID_CTE_VIAGEM = VP.ID_CTE_VIAGEM "
                          "WHERE VP.ID_CTE = C.ID_CTE) ORDER BY 6, 2");
}

// "contrato.docx" of CT-e 305: "contrato-305.docx".
QString nomeDoCte(const QString& nome, qint64 idCte)
{
    // completeBaseName cuts only at the last dot, so "contrato.v2.docx" becomes
    // "contrato.v2-305.docx", and a name without a suffix gets no trailing dot. The id keeps one
    // template's files for several CT-e apart in the shared temporary folder.
    const QFileInfo info(nome);
    return info.completeBaseName() + QLatin1Char('-') + QString::number(idCte) +
           (info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix());
}

} // namespace

TF_eDocImpressaoDocumentos::TF_eDocImpressaoDocumentos(IGerenciadorDocumentosCTe& gerenciador, QWidget* dono)
    : TF_Print_Form5(dono), m_gerenciador(gerenciador),
      m_modelos(std::make_unique<ImpressaoModelos>(*this, QStringLiteral("RBspd_")))
{
    setObjectName(QStringLiteral("F_eDocImpressaoDocumentos"));
    setWindowTitle(QStringLiteral("Impressão de Documentos"));
    DiretorioTemp = ImpressaoModelos::diretorioTemporario();
    auto* layout = new QVBoxLayout(clientArea());
    const auto caixa = [&](const char* nome, const QString& texto) {
        auto* c = new QCheckBox(texto, clientArea());
        c->setObjectName(QLatin1String(nome));
        layout->addWidget(c);
        return c;
    };
    chkContrato = caixa("chkContrato", QStringLiteral("Contrato Prestação Serviço"));
    chkDeclaracao = caixa("chkDeclaracao", QStringLiteral("Declaração"));
    chkCartaFrete = caixa("chkCartaFrete", QStringLiteral("Carta Frete"));
    chkAbastecimento = caixa("chkAbastecimento", QStringLiteral("Abastecimento Viagem"));
    // A document the ticked CT-e do not have stays greyed; its tip says what it needs.
    chkContrato->setToolTip(QStringLiteral("CT-e normal ou substituto de viagem subcontratada, com o modelo do contrato "
                                           "nos parâmetros de vendas e acesso do usuário à sua pasta."));
    chkDeclaracao->setToolTip(QStringLiteral("CT-e normal ou substituto cujo tomador tem um modelo de declaração "
                                             "cadastrado, com acesso do usuário à sua pasta."));
    chkCartaFrete->setToolTip(QStringLiteral("CT-e normal ou substituto de viagem subcontratada que tem carta frete."));
    chkAbastecimento->setToolTip(QStringLiteral("CT-e de viagem com abastecimentos lançados."));
    lblSemDocumentos = new QLabel(QStringLiteral("Nenhum documento disponível para os CT-e selecionados: cada tipo "
                                                 "mostra ao passar o mouse o que o CT-e precisa ter."),
                                  clientArea());
    lblSemDocumentos->setObjectName(QStringLiteral("lblSemDocumentos"));
    lblSemDocumentos->setWordWrap(true);
    layout->addWidget(lblSemDocumentos);
    layout->addStretch(1);
    // The query belongs to the dialog through its parent and only receives its text here. It is
    // opened in FormShow, once the key list is expected to be ready.
    ppQ_Reports = new db::Query(this);
    ppQ_Reports->setObjectName(QStringLiteral("ppQ_Reports"));
    ppQ_Reports->setSqlText(sqlDocumentos());
    resize(360, 200);
}

// Defined here because the header only forward-declares ImpressaoModelos, and the unique_ptr needs
// the complete type to delete it.
TF_eDocImpressaoDocumentos::~TF_eDocImpressaoDocumentos() = default;

void TF_eDocImpressaoDocumentos::FormShow()
{
    TF_Print_Form5::FormShow();
    // Closing first forces a fresh read, so a dialog shown again reflects the present key list
    // instead of the rows of its previous showing.
    ppQ_Reports->close();
    ppQ_Reports->open();
    const std::pair<QCheckBox*, const char*> caixas[] = {
        {chkContrato, "CO"}, {chkDeclaracao, "DE"}, {chkCartaFrete, "CA"}, {chkAbastecimento, "AB"}};
    for (const auto& [caixa, tipo] : caixas) {
        // One matching row among all the CT-e is enough. With a CO row for CT-e 305 and an AB row
        // for 306, the contract and fuel boxes are enabled and ticked, while the other two are
        // greyed and cleared, which also undoes ticks from an earlier showing.
        const bool existe = ppQ_Reports->locate(QStringLiteral("TIPO"), QString::fromLatin1(tipo));
        caixa->setEnabled(existe);
        caixa->setChecked(existe);
    }
    lblSemDocumentos->setVisible(!chkContrato->isEnabled() && !chkDeclaracao->isEnabled() &&
                                 !chkCartaFrete->isEnabled() && !chkAbastecimento->isEnabled());
    // The wrapped explanation needs its lines: the window grows to hold them whole.
    if (layout())
        layout()->activate();
    // The height of wrapped text depends on the width, so it is asked for the current width, after
    // the layout has taken in the label's changed visibility. The window only grows: a need of 240
    // against a height of 200 gives 240, whereas a need of 150 leaves it at 200.
    const int altura = layout() && layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width())
                                                                   : sizeHint().height();
    if (altura > height())
        resize(width(), altura);
    Software = ImpressaoModelos::VerificaSoftware();
}

// Both buttons share one path. Sender has to be passed on unchanged, since B_VisualizaClick
// compares it with B_Imprime to tell printing from previewing.
void TF_eDocImpressaoDocumentos::B_ImprimeClick(QObject* Sender)
{
    B_VisualizaClick(Sender);
}

// Runs the template of the query's current row, so the caller must have positioned ppQ_Reports.
// When printing, the files go straight to the printer; when previewing, their names are appended
// to documentos for the caller to show. A false result means that the user was warned and nothing
// was produced; the caller's loop then simply goes on to the next row.
bool TF_eDocImpressaoDocumentos::executarModelo(bool imprimir, QStringList& documentos)
{
    const double id = ppQ_Reports->fieldByName(QStringLiteral("ID_MODELO_DOCUMENTO")).asFloat();
    const qint64 cte = ppQ_Reports->fieldByName(QStringLiteral("ID_CTE")).asInteger();
    QString tipo;
    try {
        // Key list 17 is emptied before the insert so that it holds this row's CT-e alone; a
        // leftover id would bring another CT-e into the template's queries.
        LimpaClausulaIn(17);
        InsereClausulaIn(17, double(cte));
        tipo = ppQ_Reports->fieldByName(QStringLiteral("TIPO_DOCUMENTO")).asString();
    } catch (const std::exception&) {
        ImpressaoModelos::avisarProblemaCadastro();
    }
    ++cont;
    // Unlike the failures below, this exception is not caught here. It ends the whole action,
    // including the remaining rows, the joint preview and the manager's documents.
    if (tipo == QLatin1String("R"))
        throw platform::Error(QStringLiteral("Os modelos de relatório (tipo \"R\") não são impressos nesta instalação: "
                                             "cadastre o documento como modelo de texto (DOCX ou ODT)."));
    if (Software == QLatin1String("NENHUM")) {
        ImpressaoModelos::avisarSemPrograma();
        return false;
    }
    QStringList desteCte;
    try {
        // The template's queries are released before they are created, which clears any left from
        // an earlier run, and again on both the failing and the successful path.
        m_modelos->LiberaConsultasModelo(id);
        m_modelos->CriaConsultasModelo(id);
        desteCte = m_modelos->AbreModelo(DiretorioTemp, id, ppQ_Reports->fieldByName(QStringLiteral("MODELO")).asBytes(),
                                         nomeDoCte(ppQ_Reports->fieldByName(QStringLiteral("NOME_ARQUIVO")).asString(), cte),
                                         false, true);
    } catch (const std::exception&) {
        m_modelos->LiberaConsultasModelo(id);
        ImpressaoModelos::avisarFalhaModelo();
        return false;
    }
    m_modelos->LiberaConsultasModelo(id);
    // Printing stands outside the try block, so a printer error is not reported as a template
    // failure but passes to the caller. It uses the system's default printer.
    if (imprimir)
        m_modelos->imprimir(desteCte, QPrinterInfo::defaultPrinterName(), 1, true);
    else
        documentos << desteCte;
    return true;
}

void TF_eDocImpressaoDocumentos::B_VisualizaClick(QObject* Sender)
{
    if (!chkContrato->isChecked() && !chkDeclaracao->isChecked() && !chkCartaFrete->isChecked() &&
        !chkAbastecimento->isChecked()) {
        ui::warning(QStringLiteral("É Necessário Informar um Tipo de Documento!"));
        throw platform::Abort();
    }
    // The whole result is checked before anything is printed, so a refusal leaves no half-finished
    // batch. The check covers rows of kinds that are not ticked too. SITUACAO "A" passes under any
    // FORMA_EMISSAO; another status is refused only when FORMA_EMISSAO is 1.
    for (ppQ_Reports->first(); !ppQ_Reports->eof(); ppQ_Reports->next()) {
        // A CT-e issued in contingency prints before its authorisation.
        if (ppQ_Reports->fieldByName(QStringLiteral("SITUACAO")).asString() != QLatin1String("A") &&
            ppQ_Reports->fieldByName(QStringLiteral("FORMA_EMISSAO")).asInteger() == 1) {
            ui::warning(QStringLiteral("O CT-e ") + ppQ_Reports->fieldByName(QStringLiteral("NUMERO_DOCUMENTO")).asString() +
                        QStringLiteral(" Não esta com situação Autorizada! Por favor Verifique."));
            throw platform::Abort();
        }
    }
    const bool imprimir = Sender == B_Imprime;
    if (chkContrato->isChecked() || chkDeclaracao->isChecked()) {
        cont = 0;
        QStringList documentos;
        // The check above left the cursor at the end, so the walk has to restart with first().
        // Rows of kind CA and AB are passed over, as the manager produces those.
        for (ppQ_Reports->first(); !ppQ_Reports->eof(); ppQ_Reports->next()) {
            const QString tipo = ppQ_Reports->fieldByName(QStringLiteral("TIPO")).asString();
            if ((tipo == QLatin1String("CO") && chkContrato->isChecked()) ||
                (tipo == QLatin1String("DE") && chkDeclaracao->isChecked()))
                executarModelo(imprimir, documentos);
        }
        // The previews of every run are shown together at the end.
        m_modelos->visualizar(documentos);
    }
    // The manager is called once for all the CT-e, not once per row, and receives only the print
    // or preview choice.
    if (chkCartaFrete->isChecked())
        m_gerenciador.imprimeCartaFrete(imprimir);
    if (chkAbastecimento->isChecked())
        m_gerenciador.previewAbastecimentoViagem(imprimir);
    ui::information(QStringLiteral("Processo Concluído!"), QStringLiteral(".:: Aviso ::."));
}
