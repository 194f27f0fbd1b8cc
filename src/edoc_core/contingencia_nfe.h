#pragma once

#include <QString>

// The company's fiscal-document parameters as the kit-mode manager reads them (`Q_Parametros`):
// its NF-e parameters with the company's data and its finance parameters, for the parameter
// CODIGO_EMPRESA. Nulls read as their defaults: qtd_dias_notificacao 50, enviar_email_boleto 0,
// identificacao_ambiente_nfe 2, envia_hash_resp_tecnico 0, controle_epec_intervalo 0.
QString sqlParametrosEdoc();

// Stores an NF-e's issue mode and contingency reason (merva_nfe.pkg_nota_fiscal.setarformaemissao)
// and commits. A failure raises "Problemas ao setar a forma de Emissão para Contingência! " and its
// message.
void setarFormaEmissaoNFe(int id_nota, int forma_emissao, const QString& justificativa);

// NF-e of the company issued in EPEC contingency (issue mode 4) and still in process ('P').
int contarNFeEpecNaoAutorizadas(double codigoEmpresa);
