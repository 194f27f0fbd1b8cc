#pragma once

#include <QString>
#include <QStringList>

// A romaneio ready for trip monitoring over the rows the demo and the tests share: truck 704 (its
// plate as given), driver 102, assistant 103, carrier 500, and two orders with their approved
// notes: customer 531 (loaded second, in the state) and 533 (loaded first, delivered at place 1,
// in another state). Every key ends with the romaneio's number. Oracle INSERTs, in order.
inline QStringList romaneioMonitorado(int numero, int empresa, const QString& placa = QStringLiteral("JKL 4M56"))
{
    const QStringList comandos = {
        QStringLiteral("INSERT INTO MERVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, DATA_SAIDA, PLACA_VEICULO, "
                       "CODIGO_VEICULO, CODIGO_MOTORISTA, CODIGO_ENTREGADOR, SEQUENCIAL_TRANSPORTADORA, OBSERVACOES) "
                       "VALUES ({n}, {e}, TO_DATE('07/03/2025 14:20:00', 'DD/MM/YYYY HH24:MI:SS'), '{p}', 704, "
                       "102, 103, 500, 'Carga & descarga')"),
        QStringLiteral("INSERT INTO MERVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, SEQUENCIAL_ROMANEIO, "
                       "ORDEM_CARREGAMENTO, VALOR, ROTA_MONITORAMENTO_ID, ROTA_MONITORAMENTO_POI) "
                       "VALUES ({n}001, {e}, 531, {n}, 2, 32000, 15, 301)"),
        QStringLiteral("INSERT INTO MERVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, SEQUENCIAL_ROMANEIO, "
                       "ORDEM_CARREGAMENTO, VALOR, SEQUENCIAL_LOCAL_ENTREGA, ROTA_MONITORAMENTO_ID, ROTA_MONITORAMENTO_POI) "
                       "VALUES ({n}002, {e}, 533, {n}, 1, 18500.5, 1, 15, 302)"),
        QStringLiteral("INSERT INTO MERVA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, SITUACAO, NUMERO_DOCUMENTO, VALOR_TOTAL) "
                       "VALUES ({n}001, 'A', 1301, 32000)"),
        QStringLiteral("INSERT INTO MERVA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, SITUACAO, NUMERO_DOCUMENTO, VALOR_TOTAL) "
                       "VALUES ({n}002, 'A', 1302, 18500.5)"),
        QStringLiteral("INSERT INTO MERVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_ROMANEIO, ID_NOTA_FISCAL, "
                       "SEQUENCIAL_PEDIDO, SITUACAO, UF, UF_DEST, VALOR_TOTAL) VALUES ({n}001, {n}, {n}001, {n}001, 'I', "
                       "'PR', 'PR', 32000)"),
        QStringLiteral("INSERT INTO MERVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_ROMANEIO, ID_NOTA_FISCAL, "
                       "SEQUENCIAL_PEDIDO, SITUACAO, UF, UF_DEST, VALOR_TOTAL) VALUES ({n}002, {n}, {n}002, {n}002, 'I', "
                       "'PR', 'SP', 18500.5)"),
    };
    QStringList saida;
    for (QString c : comandos)
        saida << c.replace(QStringLiteral("{n}"), QString::number(numero))
                     .replace(QStringLiteral("{e}"), QString::number(empresa))
                     .replace(QStringLiteral("{p}"), placa);
    return saida;
}
