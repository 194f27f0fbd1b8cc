// The checks that guard the Ravex route import: the route's vehicle must be in the fleet, and an
// order must be the company's, in no romaneio yet and not cancelled.

#include "edoc_core/cores_log.h"
#include "frame/U_MERVA.h"
#include "integrations/monitoramento_viagens.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

namespace integracoes {
namespace {

// Plates compare without hyphens and blanks; letter case counts.
const QString kSqlVeiculoPlaca =
    QStringLiteral("SELECT /*PRG#6141*/ E.CODIGO_EQUIPAMENTO FROM MERVA_FRO.EQUIPAMENTO E "
                   "LEFT JOIN MERVA_FIS.BEM B ON B.ID_BEM = E.ID_BEM "
                   "WHERE E.ATIVO_INATIVO = 'A' "
                   "AND REPLACE(TRIM(REPLACE(E.NUMERO_PLACA, '-', ' ')), ' ', '') = "
                   "REPLACE(TRIM(REPLACE(:PLACA, '-', ' ')), ' ', '') "
                   "ORDER BY E.CODIGO_EQUIPAMENTO");

bool temPedido(const QString& sql, double empresa, double pedido)
{
    db::Query consulta;
    consulta.setSqlText(sql);
    consulta.paramByName(QStringLiteral("SEQUENCIAL_PEDIDO")).setAsFloat(pedido);
    consulta.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(empresa);
    consulta.open();
    return !consulta.isEmpty();
}

} // namespace

int MonitoramentoViagens::ObterVeiculoPlaca(const QString& placa, double empresa, double romaneio)
{
    db::Query consulta;
    consulta.setSqlText(kSqlVeiculoPlaca);
    consulta.paramByName(QStringLiteral("PLACA")).setAsString(placa);
    consulta.open();
    if (!consulta.isEmpty())
        return int(consulta.fieldByName(QStringLiteral("CODIGO_EQUIPAMENTO")).asInteger());

    // The route import holds no transaction here: the row stands alone, whatever the import does next.
    const double id = Sequence(QStringLiteral("MERVA_VEN.SQ_RETORNO_ROTEIRIZADOR_INCON"));
    executarSql(
        QStringLiteral(
            "INSERT INTO MERVA_VEN.RETORNO_ROTEIRIZADOR_INCONSIS (ID_INCONSISTENCIA, SEQUENCIAL_ROMANEIO, "
            "DESCRICAO_INCONSISTENCIA, CODIGO_EMPRESA, DATA_IMPORTACAO, SEQUENCIAL_PEDIDO, PLACA) "
            "VALUES (:ID, :ROMANEIO, :DESCRICAO, :EMPRESA, :DATA, 0, :PLACA)"),
        {{QStringLiteral("ID"), id},
         {QStringLiteral("ROMANEIO"), romaneio},
         {QStringLiteral("DESCRICAO"), QStringLiteral("Veículo não cadastrado.")},
         {QStringLiteral("EMPRESA"), empresa},
         {QStringLiteral("DATA"), BuscaDataHoraServidor()},
         {QStringLiteral("PLACA"), placa}});
    exibirLog(QStringLiteral("Atenção! Veículo não cadastrado, verifique no console de integração"),
              edoc::cor::falha());
    throw platform::Abort();
}

bool MonitoramentoViagens::VerificaPedidoEmpresa(const QString&, double empresa, double pedido)
{
    const bool deOutra = !temPedido(
        QStringLiteral("SELECT /*PRG#6142*/ 1 FROM MERVA_VEN.PEDIDO "
                       "WHERE SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO AND CODIGO_EMPRESA = :CODIGO_EMPRESA"),
        empresa, pedido);
    if (deOutra)
        exibirLog(QStringLiteral("Pedido não é da empresa corrente"), edoc::cor::falha());
    return deOutra;
}

bool MonitoramentoViagens::VerificaPedidoRomaneio(const QString&, double empresa, double pedido)
{
    const bool vinculado = temPedido(
        QStringLiteral(
            "SELECT /*PRG#6143*/ 1 FROM MERVA_VEN.ROMANEIO R "
            "JOIN MERVA_VEN.PEDIDO P ON P.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO "
            "WHERE P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA"),
        empresa, pedido);
    if (vinculado)
        exibirLog(QStringLiteral("Pedido já está vinculado a um romaneio"), edoc::cor::falha());
    return vinculado;
}

bool MonitoramentoViagens::VerificaPedidoCancelado(const QString&, double empresa, double pedido,
                                                   double romaneio)
{
    const bool cancelado = temPedido(
        QStringLiteral(
            "SELECT /*PRG#6144*/ 1 FROM MERVA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO "
            "AND CODIGO_EMPRESA = :CODIGO_EMPRESA AND SITUACAO IN ('C', 'R')"),
        empresa, pedido);
    if (cancelado)
        exibirLog(QStringLiteral("O Pedido ") + textoNumero(pedido) +
                      QStringLiteral(" está cancelado e não será vinculado ao Romaneio ") +
                      textoNumero(romaneio),
                  edoc::cor::falha());
    return cancelado;
}

} // namespace integracoes
