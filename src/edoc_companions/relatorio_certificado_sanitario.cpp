#include "edoc_companions/relatorio_certificado_sanitario.h"

#include "edoc_companions/layouts_certificado.h"
#include "forms/U_NumEdit.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/query.h"
#include "platform/report/character_grid.h"
#include "platform/ui/message_dialogs.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// The certificate data of one output note, one row per product, description and unit. With the
// SIF code of each product (the transit guide's layout "guia_transito_e") the first column is
// CODIGO_PRODUTO_SIF and the issue date is left out.
QString sqlRelatorio(bool produtoSif)
{
    const QString sif = produtoSif ? QStringLiteral("ITEM.CODIGO_PRODUTO || '/' || EMP.SIF CODIGO_PRODUTO_SIF, ")
                                   : QString();
    const QString data = produtoSif ? QString() : QStringLiteral("NOTA.DATA_EMISSAO, ");
    const QString grupoData = produtoSif ? QString() : QStringLiteral(", NOTA.DATA_EMISSAO");
    return QStringLiteral(
               "--GESTÃO VENDAS\n"
               "SELECT X.*, "
               "CASE WHEN X.NOTA_INI = X.NOTA_FIM THEN TO_CHAR(X.NOTA_INI) ELSE X.NOTA_INI || ' a ' || X.NOTA_FIM END NOTAS, "
               "CASE WHEN X.CONSIGNATARIO_INI = X.CONSIGNATARIO_FIM THEN X.CONSIGNATARIO_INI ELSE 'DIVERSOS' END "
               "CONSIGNATARIO, "
               "CASE WHEN X.DESTINO_INI = X.DESTINO_FIM THEN X.DESTINO_INI ELSE 'DIVERSOS' END DESTINO, "
               "CASE WHEN X.ENDERECO_DESTINO_INI = X.ENDERECO_DESTINO_FIM THEN X.ENDERECO_DESTINO_INI ELSE 'DIVERSOS' END "
               "ENDERECO_DESTINO, "
               "CASE WHEN X.PRODUTO IS NULL THEN X.VOLUME1 ELSE X.VOLUME2 END NATUREZA_VOLUME "
               "FROM (SELECT G.*, MIN(G.NOTA_SAIDA) OVER () NOTA_INI, MAX(G.NOTA_SAIDA) OVER () NOTA_FIM, "
               "COUNT(*) OVER () QUANTIDADE_TOTAL, SUM(G.PESO) OVER () PESO_TOTAL FROM ("
               "SELECT %1NVL(PR.DESCRICAO_CERTIFICADO, ITEM.DESCRICAO) DESCRICAO, ITEM.CODIGO_UNIDADE_MEDIDA VOLUME1, "
               "EMP.CIDADE || ' - ' || EMP.UF PONTO_EMBARQUE, EMP.CIDADE, EMP.ENDERECO ENDERECO_ORIGEM, "
               "EMP.RAZAO_SOCIAL REMETENTE, EMP.RAZAO_SOCIAL EMBARCADOR, MAX(NVL(NOTA.MARCA, ' ')) MARCA, "
               "MIN(CLI.RAZAO_SOCIAL) CONSIGNATARIO_INI, MAX(CLI.RAZAO_SOCIAL) CONSIGNATARIO_FIM, "
               "EMP.ESTABELECIMENTO_ORIGEM, MIN(CLI.CIDADE || ' - ' || CLI.UF) DESTINO_INI, "
               "MAX(CLI.CIDADE || ' - ' || CLI.UF) DESTINO_FIM, "
               "MIN(CLI.ENDERECO || ' ' || CLI.NUMERO) ENDERECO_DESTINO_INI, "
               "MAX(CLI.ENDERECO || ' ' || CLI.NUMERO) ENDERECO_DESTINO_FIM, "
               "SUM(ITEM.QUANTIDADE) QUANTIDADE, SUM(ITEM.PESO) PESO, %2"
               "PR.ESPECIE_VOLUME VOLUME2, EMP.SIF, ITEM.CODIGO_PRODUTO PRODUTO, NOTA.NOTA_SAIDA "
               "FROM MERVA_MAT.NOTA_SAIDA NOTA "
               "JOIN MERVA_FIN.CLIENTE CLI ON CLI.CODIGO_CLIENTE = NOTA.CODIGO_CLIENTE "
               "JOIN MERVA_FIS.EMPRESA EMP ON EMP.CODIGO_EMPRESA = NOTA.CODIGO_EMPRESA "
               "JOIN MERVA_MAT.ITEM_NOTA_SERVICO ITEM ON ITEM.SEQUENCIAL_NOTA_SAIDA = NOTA.SEQUENCIAL_NOTA_SAIDA "
               "LEFT JOIN MERVA_VEN.PRODUTO PR ON PR.CODIGO_PRODUTO = ITEM.CODIGO_PRODUTO "
               "WHERE NOTA.SEQUENCIAL_NOTA_SAIDA = :NOTA_SAIDA AND NOTA.SITUACAO = 'I' "
               "GROUP BY ITEM.DESCRICAO, PR.DESCRICAO_CERTIFICADO, ITEM.CODIGO_UNIDADE_MEDIDA, EMP.CIDADE, EMP.UF, "
               "EMP.ENDERECO, EMP.RAZAO_SOCIAL, EMP.ESTABELECIMENTO_ORIGEM, PR.ESPECIE_VOLUME, ITEM.CODIGO_PRODUTO, "
               "NOTA.NOTA_SAIDA, EMP.SIF%3) G) X "
               "ORDER BY X.DESCRICAO")
        .arg(sif, data, grupoData);
}

QLineEdit* texto(QWidget* pai, const char* nome, const QString& inicial = {}, bool maiusculas = false)
{
    auto* edit = new QLineEdit(inicial, pai);
    edit->setObjectName(QLatin1String(nome));
    if (maiusculas)
        QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& t) {
            const int cursor = edit->cursorPosition();
            edit->setText(t.toUpper());
            edit->setCursorPosition(cursor);
        });
    return edit;
}

} // namespace

TF_Rel_Nota_Avulsa_Certificado_Inspecao::TF_Rel_Nota_Avulsa_Certificado_Inspecao(QWidget* parent)
    : TF_Print_Form(parent)
{
    setObjectName(QStringLiteral("F_Rel_Nota_Avulsa_Certificado_Inspecao"));
    setWindowTitle(QStringLiteral("Parâmetros de Impressão do Certificado / Guia"));
    criaControles();
}

TF_Rel_Nota_Avulsa_Certificado_Inspecao::~TF_Rel_Nota_Avulsa_Certificado_Inspecao() = default;

void TF_Rel_Nota_Avulsa_Certificado_Inspecao::criaControles()
{
    auto* layout = new QVBoxLayout(clientArea());
    rgTipoDocumento = new QGroupBox(QStringLiteral("Tipo Documento"), clientArea());
    rgTipoDocumento->setObjectName(QStringLiteral("rgTipoDocumento"));
    auto* tipos = new QHBoxLayout(rgTipoDocumento);
    rbGuiaTransito = new QRadioButton(QStringLiteral("Guia Trânsito"), rgTipoDocumento);
    rbGuiaTransito->setObjectName(QStringLiteral("rbGuiaTransito"));
    rbCertificadoSanitario = new QRadioButton(QStringLiteral("Certificado Sanitário"), rgTipoDocumento);
    rbCertificadoSanitario->setObjectName(QStringLiteral("rbCertificadoSanitario"));
    tipos->addWidget(rbGuiaTransito);
    tipos->addWidget(rbCertificadoSanitario);
    layout->addWidget(rgTipoDocumento);

    auto* campos = new QFormLayout;
    edSerie = texto(clientArea(), "edSerie", QStringLiteral("1"));
    edGrau1 = texto(clientArea(), "edGrau1", QStringLiteral("0"));
    edGrau2 = texto(clientArea(), "edGrau2", QStringLiteral("GRAUS"));
    auto* graus = new QHBoxLayout;
    graus->addWidget(edGrau1);
    graus->addWidget(edGrau2);
    edVias = new TNumEdit(clientArea());
    edVias->setObjectName(QStringLiteral("edVias"));
    edVias->SetDecimals(0);
    edVias->SetShowSeparator(true);
    AdrockDateTimeEdit3 = new QTimeEdit(clientArea());
    AdrockDateTimeEdit3->setObjectName(QStringLiteral("AdrockDateTimeEdit3"));
    AdrockDateTimeEdit3->setDisplayFormat(QStringLiteral("HH:mm"));
    Memo1 = new QPlainTextEdit(clientArea());
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setMaximumHeight(60);
    edNumeroLacre = texto(clientArea(), "edNumeroLacre");
    edMeioTransporte = texto(clientArea(), "edMeioTransporte", {}, true);
    edPlaca = texto(clientArea(), "edPlaca", {}, true);
    EdtSif = texto(clientArea(), "EdtSif");
    LblSIF = new QLabel(QStringLiteral("SIF"), clientArea());
    LblSIF->setObjectName(QStringLiteral("LblSIF"));
    edtEstabelecimentoOrigem = texto(clientArea(), "edtEstabelecimentoOrigem", {}, true);
    campos->addRow(QStringLiteral("Série"), edSerie);
    campos->addRow(QStringLiteral("Graus"), graus);
    campos->addRow(QStringLiteral("Vias"), edVias);
    campos->addRow(QStringLiteral("Hora Lacre"), AdrockDateTimeEdit3);
    campos->addRow(QStringLiteral("Observações"), Memo1);
    campos->addRow(QStringLiteral("Número Lacre"), edNumeroLacre);
    campos->addRow(QStringLiteral("Meio Transporte"), edMeioTransporte);
    campos->addRow(QStringLiteral("Placa"), edPlaca);
    campos->addRow(LblSIF, EdtSif);
    campos->addRow(QStringLiteral("Estabelecimento de Origem"), edtEstabelecimentoOrigem);
    layout->addLayout(campos);

    // 44 lines of 142 columns, 6 lines and 17 characters per inch, plain letters.
    RDprint1 = new report::CharacterGrid(this);
    RDprint1->setObjectName(QStringLiteral("RDprint1"));
    RDprint1->removeAccents = true;
    RDprint1->previewCaption = QStringLiteral("Rdprint Preview");

    const auto consulta = [this](const char* nome) {
        auto* q = new db::Query(this);
        q->setObjectName(QLatin1String(nome));
        return q;
    };
    Q_Relatorio = consulta("Q_Relatorio");
    Q_Relatorio->setSqlText(sqlRelatorio(false));
    Q_RelatorioProdutoSIF = consulta("Q_RelatorioProdutoSIF");
    Q_RelatorioProdutoSIF->setSqlText(sqlRelatorio(true));
    Q_Parametro_Impressao = consulta("Q_Parametro_Impressao");
    Q_Parametro_Impressao->setSqlText(QStringLiteral(
        "SELECT /*PRG 6005*/ NVL(SERIE_CERTIFICADO, 1) SERIE, NVL(GRAUS_CERTIFICADO, 0) GRAUS, "
        "NVL(VIAS_CERTIFICADO, 3) VIAS, INFORMAR_NUMERO_SIF FROM MERVA_VEN.PARAMETROS WHERE CODIGO_EMPRESA = "
        ":CODIGO_EMPRESA"));
    Q_Verifica_Imprime_Dados = consulta("Q_Verifica_Imprime_Dados");
    Q_Verifica_Imprime_Dados->setSqlText(QStringLiteral(
        "SELECT IMPRIME_DADOS_CERTIFICADO, CODIGO_EMPRESA FROM MERVA_VEN.PARAMETROS WHERE CODIGO_EMPRESA = "
        ":CODIGO_EMPRESA"));
    resize(520, 460);
}

int TF_Rel_Nota_Avulsa_Certificado_Inspecao::tipoDocumento() const
{
    if (rbGuiaTransito->isChecked())
        return 0;
    if (rbCertificadoSanitario->isChecked())
        return 1;
    return -1;
}

void TF_Rel_Nota_Avulsa_Certificado_Inspecao::FormShow()
{
    TF_Print_Form::FormShow();
    for (db::Query* q : {Q_Verifica_Imprime_Dados, Q_Parametro_Impressao}) {
        q->close();
        q->paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(vCodigoEmpresa);
        q->open();
    }
    m_imprimeDados = !Q_Verifica_Imprime_Dados->isEmpty() &&
                     Q_Verifica_Imprime_Dados->fieldByName(QStringLiteral("IMPRIME_DADOS_CERTIFICADO")).asInteger() == 1;
    // A company without its parameters row gets the parameters' defaults.
    const bool linha = !Q_Parametro_Impressao->isEmpty();
    edSerie->setText(linha ? Q_Parametro_Impressao->fieldByName(QStringLiteral("SERIE")).asString() : QStringLiteral("1"));
    edGrau1->setText(linha ? Q_Parametro_Impressao->fieldByName(QStringLiteral("GRAUS")).asString() : QStringLiteral("0"));
    edVias->SetValue(linha ? Q_Parametro_Impressao->fieldByName(QStringLiteral("VIAS")).asFloat() : 3);
    const bool informaSif =
        linha && Q_Parametro_Impressao->fieldByName(QStringLiteral("INFORMAR_NUMERO_SIF")).asInteger() == 1;
    EdtSif->setVisible(informaSif);
    LblSIF->setVisible(informaSif);
    if (!informaSif) {
        EdtSif->clear();
    } else {
        const QVariant sif = BuscaValorCampo(QStringLiteral("MERVA_FIS.EMPRESA"), QStringLiteral("SIF"),
                                             QStringLiteral("CODIGO_EMPRESA"), QString(), BuscaEmpresaAtual());
        EdtSif->setText(sif.isNull() ? QString() : sif.toString());
    }
    Q_Parametro_Impressao->close();
}

void TF_Rel_Nota_Avulsa_Certificado_Inspecao::B_ImprimeClick(QObject* Sender)
{
    B_VisualizaClick(Sender);
}

void TF_Rel_Nota_Avulsa_Certificado_Inspecao::B_VisualizaClick(QObject* Sender)
{
    const int tipo = tipoDocumento();
    if (tipo < 0) {
        ui::information(QStringLiteral("Informe o tipo de Documento para imprimir!"));
        return;
    }
    const QString guia = BuscaConfiguracao(QStringLiteral("IMPRIME_GUIA_TRANSITO")).toString().trimmed();
    const QString certificado = BuscaConfiguracao(QStringLiteral("IMPRIME_CERTIFICADO_INSPECAO")).toString().trimmed();
    Q_Relatorio->close();
    if (guia == QLatin1String("guia_transito_e"))
        Q_Relatorio->setSqlText(Q_RelatorioProdutoSIF->sqlText());
    Q_Relatorio->paramByName(QStringLiteral("NOTA_SAIDA")).setAsFloat(vSequencialNotaSaida);
    Q_Relatorio->open();
    if (Q_Relatorio->isEmpty()) {
        ui::error(QStringLiteral("Não há produtos para imprimir!"));
        throw platform::Abort();
    }
    RDprint1->preview = Sender == B_Visualiza;
    RDprint1->title = tipo == 0 ? QStringLiteral("Guia Trânsito") : QStringLiteral("Certificado Sanitário");
    if (tipo == 0) {
        RDprint1->geometry.lines = 44;
        RDprint1->geometry.columns = 136;
        aplicarGeometriaGuia(guia);
        RDprint1->open();
        ImprimeGuiaTransito();
    } else {
        aplicarGeometriaCertificado(certificado);
        RDprint1->open();
        ImprimeCertificadoSanitario();
    }
    RDprint1->close();
}

void TF_Rel_Nota_Avulsa_Certificado_Inspecao::aplicarGeometriaGuia(const QString& layout)
{
    report::GridGeometry& g = RDprint1->geometry;
    const auto definir = [&g](int linhas, int colunas, int lpi, int cpi) { g = {linhas, colunas, lpi, cpi, g.marginMm}; };
    if (layout == QLatin1String("guia_transito_a")) {
        g.lines = 51;
    } else if (layout == QLatin1String("guia_transito_b") || layout == QLatin1String("guia_transito_c") ||
               layout == QLatin1String("guia_transito_d")) {
        definir(57, 155, 8, 20);
    } else if (layout == QLatin1String("guia_transito_e")) {
        definir(44, 136, 6, 20);
    } else if (layout == QLatin1String("guia_transito_f")) {
        definir(64, 160, 8, 17);
    } else if (layout == QLatin1String("guia_transito_g")) {
        definir(51, 136, 6, 17);
    } else if (layout == QLatin1String("guia_transito_h")) {
        definir(48, 133, 6, 17);
    } else if (layout == QLatin1String("guia_transito_i")) {
        definir(64, 133, 8, 17);
    } else if (layout == QLatin1String("guia_transito_j")) {
        g.lines = 48;
    } else if (layout == QLatin1String("guia_transito_k")) {
        layout_comestivel = VerificaProdutoComestivelNaoComestivel();
        if (layout_comestivel == 1)
            definir(63, 140, 8, 17);
        else
            definir(44, 136, 6, 17);
    } else if (layout == QLatin1String("guia_transito_l")) {
        layout_comestivel = VerificaProdutoComestivelNaoComestivel();
        definir(44, 136, 6, 17);
    }
}

void TF_Rel_Nota_Avulsa_Certificado_Inspecao::aplicarGeometriaCertificado(const QString& layout)
{
    report::GridGeometry& g = RDprint1->geometry;
    const auto definir = [&g](int linhas, int colunas, int lpi, int cpi) { g = {linhas, colunas, lpi, cpi, g.marginMm}; };
    static const QStringList de57 = {QStringLiteral("certificado_sanitario_c"), QStringLiteral("certificado_sanitario_d"),
                                     QStringLiteral("certificado_sanitario_e"), QStringLiteral("certificado_sanitario_f"),
                                     QStringLiteral("certificado_sanitario_g")};
    if (layout == QLatin1String("certificado_sanitario_a") || layout == QLatin1String("certificado_sanitario_b"))
        g.lines = 51;
    else if (de57.contains(layout))
        definir(57, 155, 8, 20);
    else if (layout == QLatin1String("certificado_sanitario_h"))
        definir(64, 160, 8, 17);
    else if (layout == QLatin1String("certificado_sanitario_i"))
        definir(48, 133, 6, 17);
    else if (layout == QLatin1String("certificado_sanitario_j"))
        definir(64, 133, 8, 17);
    else if (layout == QLatin1String("certificado_sanitario_k"))
        definir(44, 136, 6, 17);
    else if (layout == QLatin1String("certificado_sanitario_l"))
        definir(48, 136, 6, 17);
    else
        g.lines = 44;
}

void TF_Rel_Nota_Avulsa_Certificado_Inspecao::executarLayout(const QString& layout, const QString& falha)
{
    try {
        layouts_certificado::executar(layout, *this);
    } catch (const layouts_certificado::ErroCarregandoDll&) {
        ui::error(falha);
    }
}

void TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeGuiaTransito()
{
    executarLayout(BuscaConfiguracao(QStringLiteral("IMPRIME_GUIA_TRANSITO")).toString().trimmed(),
                   QStringLiteral("Não foi possível executar a impressão da(s) guia(s) de transito!"));
}

void TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeCertificadoSanitario()
{
    executarLayout(BuscaConfiguracao(QStringLiteral("IMPRIME_CERTIFICADO_INSPECAO")).toString().trimmed(),
                   QStringLiteral("Não foi possível executar a impressão do(s) certificado(s) sanitário!"));
}

int TF_Rel_Nota_Avulsa_Certificado_Inspecao::VerificaProdutoComestivelNaoComestivel()
{
    // Only the note being printed: another note of the same number (another series or company)
    // says nothing of its products.
    db::Query q;
    q.setSqlText(QStringLiteral("SELECT /*PRG#8939*/ DISTINCT NVL(PR.COMESTIVEL, 0) COMESTIVEL "
                                "FROM MERVA_MAT.NOTA_SAIDA NOTA "
                                "JOIN MERVA_MAT.ITEM_NOTA_SERVICO ITEM ON ITEM.SEQUENCIAL_NOTA_SAIDA = "
                                "NOTA.SEQUENCIAL_NOTA_SAIDA "
                                "JOIN MERVA_VEN.PRODUTO PR ON PR.CODIGO_PRODUTO = ITEM.CODIGO_PRODUTO "
                                "WHERE NOTA.NOTA_SAIDA = :NOTA_SAIDA AND NOTA.SEQUENCIAL_NOTA_SAIDA = :SEQUENCIAL"));
    q.paramByName(QStringLiteral("NOTA_SAIDA")).setAsFloat(vNumeroNota);
    q.paramByName(QStringLiteral("SEQUENCIAL")).setAsFloat(vSequencialNotaSaida);
    q.open();
    if (q.isEmpty()) {
        ui::error(QStringLiteral("Não há produtos para imprimir!"));
        throw platform::Abort();
    }
    return int(q.fields(0).asInteger());
}

void TF_Rel_Nota_Avulsa_Certificado_Inspecao::VerificaDiversos()
{
    Consignatario_Fim = Q_Relatorio->fieldByName(QStringLiteral("CONSIGNATARIO")).asString();
    Destino_Fim = Q_Relatorio->fieldByName(QStringLiteral("DESTINO")).asString();
    if (ChecouDiversos)
        return;
    ImprimeDiversos = Consignatario_Fim != Consignatario_Ini && Destino_Fim != Destino_Ini;
    ChecouDiversos = true;
}

QString TF_Rel_Nota_Avulsa_Certificado_Inspecao::RemoveChar(const QString& Line)
{
    QString resultado = Line;
    const int n = std::min<int>(int(Line.trimmed().size()), int(Line.size()));
    for (int i = 0; i < n; ++i)
        if (resultado[i] == QChar(13) || resultado[i] == QChar(10))
            resultado[i] = QLatin1Char(' ');
    return resultado;
}

QString TF_Rel_Nota_Avulsa_Certificado_Inspecao::cidadeEmpresa() const
{
    const db::Field* f = vSelecaoNFe && vSelecaoNFe->active() ? vSelecaoNFe->findField(QStringLiteral("CIDADE")) : nullptr;
    return f ? f->asString() : QString();
}

QString TF_Rel_Nota_Avulsa_Certificado_Inspecao::nomeEmpresa() const
{
    const db::Field* f =
        vSelecaoNFe && vSelecaoNFe->active() ? vSelecaoNFe->findField(QStringLiteral("NOME_EMPRESA")) : nullptr;
    return f ? f->asString() : QString();
}

bool TF_Rel_Nota_Avulsa_Certificado_Inspecao::metodoC() const
{
    return BuscaConfiguracao(QStringLiteral("CALCULO_FATURAMENTO")).toString().trimmed() == QLatin1String("METODO_C");
}
