#pragma once

#include <QString>

// The company's fiscal-document parameters as both managers read them (`Q_Parametros`): its NF-e
// parameters with the company's data and, outer-joined, its finance parameters, for the parameter
// CODIGO_EMPRESA. The fiscal-document server's settings (EDOC_HOST ... EDOC_DELIMITADOR, CNPJ in
// digits) come from the same row. Nulls read as their defaults: qtd_dias_notificacao 50,
// enviar_email_boleto 0, identificacao_ambiente_nfe 2, envia_hash_resp_tecnico 0,
// controle_epec_intervalo 0.
QString sqlParametrosEdoc();
