/*
 * Runs the printing of selected freight letters together with its database records.
 * `imprimirCartasFrete` outputs new letters first, then asks `decidirReimpressao` what to do with
 * those printed before. `geraNotaEntradaCartaFrete` is a separate step over both lists and creates
 * entry notes only where none is found.
 */
#include "edoc_core/relatorios/carta_frete_banco.h"

#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/report/document.h"

namespace {

double colunaNumero(const CartaFreteImpressao& carta, const char* nome)
{
    return carta.linha.value(QString::fromLatin1(nome)).toDouble();
}

void gerarNotaEntrada(double id_cte)
{
    db::Query bloco;
    bloco.setSqlText(QStringLiteral("BEGIN MERVA_FIS.PKG_CTE.GERAR_NOTA_ENTRADA_CARTA_FRETE(:ID_CTE); END;"));
    bloco.paramByName(QStringLiteral("ID_CTE")).setAsFloat(id_cte);
    bloco.execSql();
}

} // namespace

void registrarEmissaoCartaFrete(double sequencial_carta_frete)
{
    db::Query q;
    q.setSqlText(QStringLiteral(
        "INSERT INTO MERVA_FIS.CTE_CARTA_FRETE_EMISSAO (ID_CTE_CARTA_FRETE_EMISSAO, ID_CTE_CARTA_FRETE, USUARIO, DATA) "
        "VALUES (MERVA_FIS.SQ_CTE_CARTA_FRETE_EMISSAO.NEXTVAL, :ID_CTE_CARTA_FRETE, USER, SYSDATE)"));
    q.paramByName(QStringLiteral("ID_CTE_CARTA_FRETE")).setAsFloat(sequencial_carta_frete);
    q.execSql();
}

bool usuarioReimprimeCartaFrete()
{
    db::Query q;
    q.setSqlText(QStringLiteral("SELECT 1 FROM MERVA_FIS.PARAMETROS_USUARIO_2VIA WHERE USUARIO = TRIM(USER)"));
    q.open();
    // Having a row is the whole permission; its contents are not read.
    return !q.isEmpty();
}

void imprimirCartasFrete(const CartasFreteSelecionadas& cartas,
                         const std::function<void(const report::Document&)>& saida,
                         const std::function<RespostaReimpressao(const QString& texto)>& perguntar)
{
    if (!cartas.novas.empty()) {
        // Each emission row is inserted before the sheets go to `saida`.
        for (const CartaFreteImpressao& carta : cartas.novas)
            registrarEmissaoCartaFrete(colunaNumero(carta, "SEQUENCIAL_CARTA_FRETE"));
        saida(documentoCartasFrete(cartas.novas, false));
    }
    // By now the new letters are already out, so declining the reprint does not affect them.
    if (cartas.impressas.empty())
        return;
    QStringList numeros;
    // Converted to an integer because `QString::number` on a double keeps six digits: 1234567
    // would appear in the question as "1.23457e+06".
    for (const CartaFreteImpressao& carta : cartas.impressas)
        numeros << QString::number(qint64(colunaNumero(carta, "NUMERO_CARTA_FRETE")));
    const DecisaoReimpressao decisao = decidirReimpressao(usuarioReimprimeCartaFrete(), numeros, perguntar);
    if (!decisao.imprimir)
        return;
    // Set only for unstriped reprints, so drafts add no emission rows.
    if (decisao.registrar)
        for (const CartaFreteImpressao& carta : cartas.impressas)
            registrarEmissaoCartaFrete(colunaNumero(carta, "SEQUENCIAL_CARTA_FRETE"));
    // All reprinted letters share one decision, striped or not.
    saida(documentoCartasFrete(cartas.impressas, decisao.semValor));
}

void geraNotaEntradaCartaFrete(const CartasFreteSelecionadas& cartas)
{
    // The lists stay as the last print left them and the documents dialog may close again without
    // printing: a letter printed for the first time is also booked only when not booked yet.
    std::vector<CartaFreteImpressao> todas = cartas.novas;
    // Works on a copy, leaving the caller's two lists unchanged.
    todas.insert(todas.end(), cartas.impressas.begin(), cartas.impressas.end());
    for (const CartaFreteImpressao& carta : todas) {
        db::Query existe;
        existe.setSqlText(QStringLiteral("SELECT SEQUENCIAL_NOTA_ENTRADA FROM MERVA_MAT.NOTA_ENTRADA "
                                         "WHERE SEQUENCIAL_CARTA_FRETE = :SEQUENCIAL_CARTA_FRETE"));
        existe.paramByName(QStringLiteral("SEQUENCIAL_CARTA_FRETE")).setAsFloat(colunaNumero(carta, "SEQUENCIAL_CARTA_FRETE"));
        existe.open();
        // The check uses the letter's own key while the procedure takes the CT-e's id, so the row
        // must carry both. Calling this again skips letters whose entry note is found.
        if (existe.isEmpty())
            gerarNotaEntrada(colunaNumero(carta, "ID_CTE"));
    }
}
