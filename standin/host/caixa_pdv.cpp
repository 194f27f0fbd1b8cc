#include "standin/host/caixa_pdv.h"

#include "platform/core/error.h"
#include "platform/db/connection.h"
#include "platform/db/params.h"
#include "standin/host/module_library.h"

#include <QString>

namespace host {

namespace {

void linhaFita(void* contexto, const char* texto, unsigned /*cor*/)
{
    *static_cast<QTextStream*>(contexto) << QString::fromUtf8(texto) << '\n';
}

// SITUACAO and CHAVE_ACESSO of the coupon.
QPair<QString, QString> cupom(db::Connection& conexao, double idCupom)
{
    db::Params params;
    params.add(QStringLiteral("ID")).setAsFloat(idCupom);
    const db::RowSet linhas =
        conexao.select(QStringLiteral("SELECT SITUACAO, CHAVE_ACESSO FROM MERVA_PDV.CUPOM WHERE ID_CUPOM = :ID"), params);
    if (linhas.rows.empty())
        throw platform::Error(QStringLiteral("Cupom %1 não encontrado.").arg(qint64(idCupom)));
    return {linhas.rows.front().at(0).toString(), linhas.rows.front().at(1).toString()};
}

// A coupon of a company whose point of sale issues through a SAT device, and not made as an NFC-e
// (model 65), goes to the SAT as a CF-e.
bool cupomSAT(db::Connection& conexao, double idCupom)
{
    db::Params params;
    params.add(QStringLiteral("ID")).setAsFloat(idCupom);
    const db::RowSet linhas = conexao.select(
        QStringLiteral("SELECT COUNT(*) FROM MERVA_PDV.CUPOM C JOIN MERVA_PDV.PARAMETRO_EMPRESA PE "
                       "ON PE.CODIGO_EMPRESA = C.CODIGO_EMPRESA WHERE C.ID_CUPOM = :ID "
                       "AND PE.SAT_ID_MODELO_DOCUMENTO IS NOT NULL AND NVL(C.ID_MODELO_DOCUMENTO_EFD, 0) <> 65"),
        params);
    return !linhas.rows.empty() && linhas.rows.front().at(0).toInt() > 0;
}

bool executarCupomSAT(ModuleLibrary& modulo, db::Connection& conexao, double idCupom, const FitaPDV& fita,
                      QTextStream& saida)
{
    if (!modulo.EnviarCFeSAT || !modulo.CancelarCFe)
        throw platform::Error(QStringLiteral("O módulo não oferece o envio de CF-e ao SAT."));
    RetornoPDV retorno{};
    modulo.EnviarCFeSAT(idCupom, &fita, 1, "Normal", "", &retorno);
    saida.flush();
    if (cupom(conexao, idCupom).first != QLatin1String("A"))
        return false;
    const QByteArray chave = cupom(conexao, idCupom).second.toUtf8();
    modulo.CancelarCFe(idCupom, chave.constData(), "Cancelamento de demonstração no caixa", &fita, "MERVA");
    saida.flush();
    return cupom(conexao, idCupom).first == QLatin1String("C");
}

} // namespace

bool executarCupomPDV(ModuleLibrary& modulo, db::Connection& conexao, int empresa, double idCupom, QTextStream& saida)
{
    if (!modulo.SetarParametrosEDocNFCe || !modulo.EnviarNFCe || !modulo.ImprimirNFCe || !modulo.CancelarNFCe)
        throw platform::Error(QStringLiteral("O módulo não oferece a API do ponto de venda."));
    const FitaPDV fita{&linhaFita, &saida};
    // The till's own settings, read on the host's point-of-sale connection.
    modulo.SetarParametrosEDocNFCe(empresa, 1, 0, 0);
    if (cupomSAT(conexao, idCupom))
        return executarCupomSAT(modulo, conexao, idCupom, fita, saida);
    // The till shows the server's NF-e service state beside its NF-e option, as the server gave it.
    if (modulo.ConsultarStatusNFeParametros) {
        const char* status = nullptr;
        modulo.ConsultarStatusNFeParametros(&status);
        saida << QStringLiteral("Manager e-Doc (NF-e): ")
              << QString::fromUtf8(status).replace(QStringLiteral("\r\n"), QStringLiteral(" ")).simplified() << '\n';
    }
    const bool autorizado = modulo.EnviarNFCe(idCupom, &fita, 1, "Normal", "", 0);
    saida.flush();
    if (!autorizado || cupom(conexao, idCupom).first != QLatin1String("A"))
        return false;
    const QByteArray chave = cupom(conexao, idCupom).second.toUtf8();
    modulo.ImprimirNFCe(chave.constData(), &fita);
    modulo.CancelarNFCe(idCupom, chave.constData(), "Cancelamento de demonstração no caixa", &fita, "MERVA", 0);
    saida.flush();
    return cupom(conexao, idCupom).first == QLatin1String("C");
}

} // namespace host
