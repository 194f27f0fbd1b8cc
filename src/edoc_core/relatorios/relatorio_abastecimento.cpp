#include "edoc_core/relatorios/relatorio_abastecimento.h"

#include "frame/U_MERVA.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/report/band_writer.h"
#include "platform/report/output.h"
#include "platform/report/report.h"
#include "edoc_core/avisos_usuario.h"

namespace {

// Each order takes half an A4 page.
constexpr double kAlturaOrdem = 135.0;

QString campo(const db::DataSet& q, const char* nome)
{
    return q.fieldByName(QString::fromLatin1(nome)).asString();
}

void desenharOrdem(report::Page& pagina, const QRectF& faixa, const db::DataSet& q, const QImage& logotipo)
{
    report::TextStyle normal;
    normal.pointSize = 9;
    report::TextStyle rotulo = normal;
    rotulo.bold = true;
    report::TextStyle titulo;
    titulo.pointSize = 13;
    titulo.bold = true;
    titulo.alignment = Qt::AlignHCenter | Qt::AlignVCenter;

    const double x = faixa.left();
    const double largura = faixa.width();
    double y = faixa.top();
    double texto = x;
    if (!logotipo.isNull()) {
        pagina.addImage(QRectF(x, y, 30, 18), logotipo);
        texto = x + 34;
    }
    const double larguraTexto = faixa.right() - texto;
    report::TextStyle empresa = rotulo;
    empresa.pointSize = 11;
    pagina.addText(QRectF(texto, y, larguraTexto, 6), campo(q, "EMITENTE_NOME"), empresa);
    pagina.addText(QRectF(texto, y + 6, larguraTexto, 5),
                   QStringLiteral("CNPJ: %1   IE: %2").arg(campo(q, "EMITENTE_CNPJ"), campo(q, "EMITENTE_IE")), normal);
    pagina.addText(QRectF(texto, y + 11, larguraTexto, 5),
                   QStringLiteral("%1   Fone: %2").arg(campo(q, "EMITENTE_ENDERECO"), campo(q, "EMITENTE_FONE")), normal);
    y += 22;
    pagina.addBox(QRectF(x, y, largura, 10), QColor(230, 230, 230), Qt::black);
    pagina.addText(QRectF(x, y, largura, 10),
                   QStringLiteral("ORDEM DE ABASTECIMENTO Nº %1").arg(campo(q, "CODIGO_ORDEM")), titulo);
    y += 14;
    const QList<QPair<QString, QString>> linhas{
        {QStringLiteral("Fornecedor:"), campo(q, "FORNECEDOR_NOME")},
        {QStringLiteral("Cidade/UF:"), campo(q, "FORNECEDOR_CIDADE")},
        {QStringLiteral("Placa:"), campo(q, "PLACA")},
        {QStringLiteral("Combustível:"), campo(q, "COMBUSTIVEL")},
        {QStringLiteral("Quantidade:"), campo(q, "QUANTIDADE")},
        {QStringLiteral("Motorista:"), QStringLiteral("%1   CPF: %2").arg(campo(q, "MOTORISTA_NOME"),
                                                                       campo(q, "MOTORISTA_CPF"))},
        {QStringLiteral("Gerenciadora:"), campo(q, "GERENCIADORA")},
        {QStringLiteral("Data:"),
         q.fieldByName(QStringLiteral("DATA_ATUAL")).asDateTime().toString(QStringLiteral("dd/MM/yyyy"))},
    };
    for (const auto& [nome, valor] : linhas) {
        pagina.addText(QRectF(x, y, 30, 7), nome, rotulo);
        pagina.addText(QRectF(x + 32, y, largura - 32, 7), valor, normal);
        y += 8;
    }
    y += 12;
    pagina.addLine(QPointF(x + largura / 2 - 45, y), QPointF(x + largura / 2 + 45, y));
    report::TextStyle assinatura = normal;
    assinatura.alignment = Qt::AlignHCenter | Qt::AlignTop;
    pagina.addText(QRectF(x, y + 1, largura, 5), QStringLiteral("Assinatura do motorista"), assinatura);
    // The cutting line between the two orders of a page.
    if (q.fieldByName(QStringLiteral("PAG_PAR_IMPAR")).asInteger() == 1)
        pagina.addLine(QPointF(x, faixa.bottom() - 2), QPointF(faixa.right(), faixa.bottom() - 2), 0.1, Qt::gray);
}

} // namespace

QStringList sqlViagemAbastecimento()
{
    return {
        QStringLiteral("SELECT /*PRG#5166*/ A.CODIGO_ORDEM,"),
        QStringLiteral("       EM.NOME EMITENTE_NOME, MERVA.FORMATA_CNPJ(EM.CPF_CNPJ) EMITENTE_CNPJ,"),
        QStringLiteral("       MERVA.FORMATA_RG_INSCRICAO(EM.INSCRICAO_ESTADUAL) EMITENTE_IE,"),
        QStringLiteral("       EM.ENDERECO || ', ' || EM.NUMERO || ' - ' || EM.BAIRRO || ' - ' || EM.CIDADE || '/' ||"),
        QStringLiteral("         EM.UF EMITENTE_ENDERECO, EM.FONE EMITENTE_FONE,"),
        QStringLiteral("       F.NOME FORNECEDOR_NOME, F.CIDADE || '/' || F.UF FORNECEDOR_CIDADE,"),
        QStringLiteral("       EQ.NUMERO_PLACA PLACA, M.DESCRICAO COMBUSTIVEL, G.NOME GERENCIADORA,"),
        QStringLiteral("       MO.NOME MOTORISTA_NOME, MERVA.FORMATA_CPF(ME.CPF_CNPJ) MOTORISTA_CPF,"),
        QStringLiteral("       DECODE(NVL(A.COMPLETAR_TANQUE, 0), 1, 'COMPLETAR O TANQUE',"),
        QStringLiteral("              TO_CHAR(A.QUANTIDADE_LITROS) || ' LITROS') QUANTIDADE,"),
        QStringLiteral("       MOD(ROW_NUMBER() OVER (ORDER BY A.CODIGO_ORDEM), 2) PAG_PAR_IMPAR,"),
        QStringLiteral("       SYSDATE DATA_ATUAL"),
        QStringLiteral("  FROM MERVA_FIS.CTE_VIAGEM_ABASTECIMENTO A"),
        QStringLiteral("  JOIN MERVA_FIS.CTE_VIAGEM V ON V.ID_CTE_VIAGEM = A.ID_CTE_VIAGEM"),
        QStringLiteral("  LEFT JOIN MERVA_VEN.ENTIDADE EM ON EM.ID_ENTIDADE = V.ID_EMITENTE"),
        QStringLiteral("  LEFT JOIN MERVA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = A.CODIGO_FORNECEDOR"),
        QStringLiteral("  LEFT JOIN MERVA_FRO.EQUIPAMENTO EQ ON EQ.CODIGO_EQUIPAMENTO = A.CODIGO_VEICULO"),
        QStringLiteral("  LEFT JOIN MERVA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = A.CODIGO_MATERIAL"),
        QStringLiteral("  LEFT JOIN MERVA_VEN.ENTIDADE G ON G.ID_ENTIDADE = A.ID_ENTIDADE_GERENCIADORA"),
        QStringLiteral("  LEFT JOIN MERVA_FIS.CTE_VIAGEM_MOTORISTA VM"),
        QStringLiteral("         ON VM.ID_CTE_VIAGEM_MOTORISTA = (SELECT MIN(X.ID_CTE_VIAGEM_MOTORISTA)"),
        QStringLiteral("                                            FROM MERVA_FIS.CTE_VIAGEM_MOTORISTA X"),
        QStringLiteral("                                           WHERE X.ID_CTE_VIAGEM = A.ID_CTE_VIAGEM)"),
        QStringLiteral("  LEFT JOIN MERVA_RH.FUNCIONARIO MO ON MO.CODIGO_FUNCIONARIO = VM.CODIGO_MOTORISTA"),
        QStringLiteral("  LEFT JOIN MERVA_VEN.ENTIDADE ME ON ME.ID_ENTIDADE = MO.ID_ENTIDADE"),
        QStringLiteral(" WHERE A.ID_CTE_VIAGEM IN (SELECT VP.ID_CTE_VIAGEM"),
        QStringLiteral("                             FROM MERVA_FIS.CTE_VIAGEM_PEDIDO VP"),
        QStringLiteral("                             JOIN MERVA_FIS.CTE C ON C.ID_CTE = VP.ID_CTE"),
        QStringLiteral("                             JOIN MERVA_FIS.CATEGORIA_CTE CC"),
        QStringLiteral("                               ON CC.ID_CATEGORIA_CTE = C.ID_CATEGORIA_CTE"),
        QStringLiteral("                            WHERE VP.ID_CTE IN (SELECT NUMERO FROM MERVA.CLAUSULA_IN"),
        QStringLiteral("                                                 WHERE CHAVE = 5)"),
        QStringLiteral("                              AND NVL(CC.DOCUMENTO_MANUAL, 0) = 0)"),
        QStringLiteral("   AND A.DATA_CANCELAMENTO IS NULL AND A.USUARIO_CANCELAMENTO IS NULL"),
        QStringLiteral("   AND A.SEQUENCIAL_NOTA_ENTRADA IS NULL"),
        QStringLiteral(" ORDER BY A.CODIGO_ORDEM"),
    };
}

report::Document relatorioViagemAbastecimento(db::DataSet& Q_CTE_Viagem_Abastecimento, const QImage& logotipo)
{
    report::Document documento(report::a4Layout(QPageLayout::Portrait));
    documento.title = QStringLiteral("Ordens de Abastecimento");
    report::BandWriter bandas(documento);
    for (Q_CTE_Viagem_Abastecimento.first(); !Q_CTE_Viagem_Abastecimento.eof(); Q_CTE_Viagem_Abastecimento.next())
        bandas.addBand(kAlturaOrdem, [&](report::Page& pagina, const QRectF& faixa) {
            desenharOrdem(pagina, faixa, Q_CTE_Viagem_Abastecimento, logotipo);
        });
    bandas.finish();
    return documento;
}

void previewAbastecimentoViagem(bool p_imprimir, const FormularioAbastecimento& formulario)
{
    LimpaClausulaIn(5);
    try {
        if (formulario.selecionarCTe)
            for (const double id : formulario.selecionarCTe())
                InsereClausulaIn(5, id);
    } catch (const std::exception&) {
        // The orders of what could be collected are printed.
    }
    db::Query Q_CTE_Viagem_Abastecimento;
    Q_CTE_Viagem_Abastecimento.setSql(sqlViagemAbastecimento());
    Q_CTE_Viagem_Abastecimento.open();
    if (Q_CTE_Viagem_Abastecimento.isEmpty()) {
        avisosUsuario().aviso(QStringLiteral("Não foi Encontrado Dados para a Impressão!"));
        return;
    }
    // The logo is read once per report; a failure leaves it out.
    QImage logotipo;
    try {
        logotipo = BuscaLogotipoEmpresa();
    } catch (const std::exception&) {
        // As said above: the report prints without it.
    }
    report::Report ppRViagemAbastecimento([&] {
        return relatorioViagemAbastecimento(Q_CTE_Viagem_Abastecimento, logotipo);
    });
    if (p_imprimir) {
        report::printDocument(ppRViagemAbastecimento.generate());
        return;
    }
    if (formulario.travarBotoes)
        formulario.travarBotoes(true);
    try {
        if (formulario.preview)
            formulario.preview(ppRViagemAbastecimento);
    } catch (...) {
        if (formulario.travarBotoes)
            formulario.travarBotoes(false);
        throw;
    }
    if (formulario.travarBotoes)
        formulario.travarBotoes(false);
}
