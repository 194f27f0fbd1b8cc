#include "billing/sql_impressao_boleto.h"

namespace billing::sql {
namespace {

// Where the two texts of the title query differ.
struct Variante
{
    const char* tag;
    const char* juncaoNotas; // the notes: outer join (laser) or inner join (avulsa)
    const char* juncaoBanco;
    const char* cnpjCliente;
    const char* semEnderecoCobranca; // true when the customer has no billing address
    const char* enderecoEmpresa;     // the beneficiary's address when the account prints none
    const char* instrucoesNaoEnviadas;
    const char* parcela;
    const char* daycoval;
    const char* juncaoDaycoval;
    const char* tipoImpressaoPlugBoleto; // the bank-slip API's print layout, laser text only
};

// The account used is the title's own, else the bank's default (alias cd); the correspondent
// account is ctc; the account company emc; the title's company em.
QString titulos(const Variante& v)
{
    const QString enderecoCobranca = QString::fromLatin1(v.semEnderecoCobranca);
    return QStringLiteral(
               "SELECT /*PRG# %1*/ t.*,\n"
               "       ROUND(t.valor * NVL(t.desconto, 0) / 100, 2) valor_desconto,\n"
               "       ROUND(NVL(t.valor_titulo, 0) * NVL(t.multa_titulo, 0) / 100, 2) valor_multa,\n"
               "       DECODE(SIGN(NVL(t.dias_protesto, 0)), 1, TO_CHAR(t.data_vencimento + t.dias_protesto, "
               "'DD/MM/RRRR'), NULL) data_protesto,\n"
               "       LPAD(TO_CHAR(TRUNC(t.data_vencimento) - TO_DATE('01/01/' || "
               "TO_CHAR(t.data_vencimento, "
               "'YYYY'), 'DD/MM/YYYY') + 1), 3, '0') || SUBSTR(TO_CHAR(t.data_vencimento, 'YYYY'), 4, 1) "
               "vencimento_juliano,\n"
               "       MERVA_FIN.PKG_REMESSA.FORMATA_CODIGO_CEDENTE(t.codigo_banco, t.codigo_cedente || "
               "t.digito_cedente) codigo_cedente_formatado\n"
               "  FROM (SELECT tr.sequencial_titulo_receber, tr.data_emissao, tr.codigo_empresa, "
               "tr.empresa_local,\n"
               "               ns.nota_saida, ns.sequencial_nota_saida,\n"
               "               NVL(DECODE(b.numero_documento_boleto, 'P', TO_CHAR(ns.numero_pedido), 'N', "
               "TO_CHAR(ns.nota_saida), tr.numero_titulo), tr.numero_titulo) numero_titulo,\n"
               "               NVL(DECODE(b.numero_documento_boleto,\n"
               "                          'P', (SELECT TO_CHAR(MIN(p1.numero_pedido))\n"
               "                                  FROM merva_fin.relacionamento_titulo_receber r1\n"
               "                                  JOIN merva_mat.nota_saida n1 ON n1.sequencial_nota_saida = "
               "r1.sequencial_nota_saida\n"
               "                                  JOIN merva_ven.pedido p1 ON p1.sequencial_pedido = "
               "NVL(r1.sequencial_pedido, n1.sequencial_pedido)\n"
               "                                 WHERE r1.sequencial_titulo_receber = "
               "tr.sequencial_titulo_receber),\n"
               "                          'N', (SELECT TO_CHAR(MIN(n2.nota_saida))\n"
               "                                  FROM merva_fin.relacionamento_titulo_receber r2\n"
               "                                  JOIN merva_mat.nota_saida n2 ON n2.sequencial_nota_saida = "
               "r2.sequencial_nota_saida\n"
               "                                 WHERE r2.sequencial_titulo_receber = "
               "tr.sequencial_titulo_receber),\n"
               "                          tr.numero_titulo), tr.numero_titulo) numero_documento,\n"
               "               DECODE(:OPCAO_VALOR, 2, :DATA_BASE, DECODE(ec.impressao_vencimento_fat, 'O', "
               "tr.data_vencimento_original, tr.data_vencimento)) data_vencimento,\n"
               "               NVL(DECODE(:OPCAO_VALOR, 0, tr.valor,\n"
               "                          1, "
               "MERVA_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO(tr.sequencial_titulo_receber, "
               "DECODE(NVL(tr.id_indice, 1), 1, TRUNC(SYSDATE), :DATA_BASE)),\n"
               "                          "
               "MERVA_FIN.PKG_TITULO_RECEBER.VALOR_ATUALIZADO(tr.sequencial_titulo_receber, "
               ":DATA_BASE)), 0) valor,\n"
               "               tr.valor valor_titulo, tr.multa multa_titulo,\n"
               "               tr.desconto, tr.data_desconto, tr.mora_diaria, ec.multa, ca.dias_protesto,\n"
               "               tr.codigo_banco,\n"
               "               DECODE(tr.seq_conta_correspondente, NULL, b.local_pagamento, "
               "bcor.local_pagamento) "
               "local_pagamento,\n"
               "               en.nome nome_cliente, en.tipo_entidade tipo_inscricao, %2 cnpj_cliente,\n"
               "               DECODE(%3, 1, en.endereco || DECODE(en.numero, NULL, NULL, ', ' || "
               "en.numero),\n"
               "                      cli.endereco_cobranca || DECODE(cli.numero_cobranca, NULL, NULL, ', ' "
               "|| "
               "cli.numero_cobranca)) endereco,\n"
               "               DECODE(%3, 1, en.bairro, cli.bairro_cobranca) bairro,\n"
               "               REPLACE(DECODE(%3, 1, en.cep, cli.cep_cobranca), '-', '') cep,\n"
               "               cid.descricao cidade, cid.uf,\n"
               "               tr.codigo_cliente || '/' || tr.codigo_representante "
               "codigo_cliente_representante,\n"
               "               cd.nome_cedente, cd.nome_beneficiario, cd.imprime_endereco_cedente,\n"
               "               DECODE(cd.imprime_endereco_cedente, 1, cd.endereco_cedente, %4) "
               "endereco_cedente,\n"
               "               NVL2(emc.codigo_empresa, emc.cep || ' - ' || emc.cidade || '/' || emc.uf,\n"
               "                    em.cep || ' - ' || em.cidade || '/' || em.uf) complemento_cedente,\n"
               "               DECODE(NVL(b.tipo_numeracao_boleto, 'B'), 'B', b.codigo_cedente, "
               "cd.codigo_cedente) "
               "codigo_cedente,\n"
               "               DECODE(NVL(b.tipo_numeracao_boleto, 'B'), 'B', b.digito_cedente, "
               "cd.digito_cedente) "
               "digito_cedente,\n"
               "               cd.codigo_empresa_banco, cd.identificacao_empresa_cobranca, "
               "cd.uso_banco_cobranca,\n"
               "               cd.imprime_digito_verificador, cd.nosso_numero_regra_padrao, "
               "cd.aceite_cobranca,\n"
               "               NVL(cd.cip, '000') cip, cd.tipo_conta, cd.linha_digitavel_recib_pagador,\n"
               "               cd.nosso_numero_ini, cd.nosso_numero_fim, cd.prefixo_boleto, "
               "cd.quantidade_resta_msg,\n"
               "               cd.flag_mensagem, cd.utiliza_cobrebemx,\n"
               "               cd.sequencial_conta_corrente seq_conta_corrente_default,\n"
               "               cd.numero_conta conta_corrente_default, cd.digito_conta "
               "digito_conta_corrente_default,\n"
               "               tr.seq_conta_correspondente, ctc.codigo_banco banco_correspondente,\n"
               "               DECODE(tr.seq_conta_correspondente, NULL, cd.imprime_sacador_avalista, "
               "ctc.imprime_sacador_avalista) imprime_sacador_avalista,\n"
               "               DECODE(tr.seq_conta_correspondente, NULL, cd.sacador_avalista, "
               "ctc.sacador_avalista) "
               "sacador_avalista,\n"
               "               NVL(DECODE(tr.seq_conta_correspondente, NULL, cd.sacador_avalista_cnpj, "
               "ctc.sacador_avalista_cnpj), em.cgc) sacador_avalista_cnpj,\n"
               "               NVL(DECODE(tr.seq_conta_correspondente, NULL, cd.boleto_responsabilidade, "
               "ctc.boleto_responsabilidade), 'B') boleto_responsabilidade,\n"
               "               ct.codigo_convenio_pagamento,\n"
               "               %5,%11\n"
               "               ec.codigo_carteira carteira, ca.carteira_impressao, ca.especie_boleto,\n"
               "               NVL(ca.tipo_cobranca, 0) tipo_cobranca_carteira,\n"
               "               ec.valor_minimo_boleto, NVL(ec.nao_emite_boleto_faturamento, 0) "
               "nao_emite_boleto_faturamento,\n"
               "               ec.taxa_adicional, ec.impressao_vencimento_fat, ec.percentual_mora_diaria, "
               "ec.id_especie_cobranca,\n"
               "               NVL(ec.tipo_identificador_boleto, 4) tipo_identificador_boleto,\n"
               "               NVL(ec.cobranca_registrada, 1) cobranca_registrada,\n"
               "               DECODE(cli.utiliza_mora_propria, 1, cli.percentual_mora_diaria, "
               "ec.percentual_mora_diaria) / 100 mora,\n"
               "               b.numero_documento_boleto,\n"
               "               %6 desconto_abatimento,\n"
               "               %7 parcela,\n"
               "               em.email_financeiro, em.razao_social nome_empresa, em.cgc cnpj,\n"
               "               tr.supplier_codigo_autorizacao, NVL(tr.situacao_aprovacao, 'A') "
               "situacao_aprovacao\n"
               "          FROM merva_fin.titulo_receber tr\n"
               "          JOIN merva_fin.especie_cobranca ec ON ec.id_especie_cobranca = "
               "tr.id_especie_cobranca "
               "AND ec.tipo = 'CO'\n"
               "          %8 (SELECT r.sequencial_titulo_receber, n.sequencial_nota_saida, n.nota_saida, "
               "p.numero_pedido\n"
               "                  FROM merva_fin.relacionamento_titulo_receber r\n"
               "                  JOIN merva_mat.nota_saida n ON n.sequencial_nota_saida = "
               "r.sequencial_nota_saida\n"
               "                  LEFT JOIN merva_ven.pedido p ON p.sequencial_pedido = n.sequencial_pedido) "
               "ns\n"
               "            ON ns.sequencial_titulo_receber = tr.sequencial_titulo_receber\n"
               "          JOIN merva_fin.cliente cli ON cli.codigo_cliente = tr.codigo_cliente\n"
               "          JOIN merva_ven.entidade en ON en.id_entidade = cli.id_entidade\n"
               "          JOIN merva_fis.empresa em ON em.codigo_empresa = tr.codigo_empresa\n"
               "          %9 merva_fin.banco b ON b.codigo_banco = tr.codigo_banco\n"
               "          LEFT JOIN merva_fin.carteira ca ON ca.codigo_banco = tr.codigo_banco "
               "AND ca.codigo_carteira = ec.codigo_carteira\n"
               "          LEFT JOIN merva_fin.conta_corrente ct ON ct.sequencial_conta_corrente = "
               "tr.sequencial_conta_corrente\n"
               "          LEFT JOIN merva_fin.conta_corrente cd ON cd.sequencial_conta_corrente = "
               "NVL(tr.sequencial_conta_corrente, b.sequencial_conta_corrente)\n"
               "          LEFT JOIN merva_fin.conta_corrente ctc ON ctc.sequencial_conta_corrente = "
               "tr.seq_conta_correspondente\n"
               "          LEFT JOIN merva_fin.banco bcor ON bcor.codigo_banco = ctc.codigo_banco\n"
               "          LEFT JOIN merva_fis.empresa emc ON emc.codigo_empresa = cd.codigo_empresa\n"
               "          LEFT JOIN merva_fin.cep cep ON cep.cep = DECODE(%3, 1, en.cep, cli.cep_cobranca)\n"
               "          LEFT JOIN merva_fin.cidade cid ON cid.id_cidade = cep.codigo_cidade\n"
               "          %10\n"
               "         WHERE tr.data_baixa IS NULL) t\n")
               .arg(QString::fromLatin1(v.tag), QString::fromLatin1(v.cnpjCliente), enderecoCobranca,
                    QString::fromLatin1(v.enderecoEmpresa), QString::fromLatin1(v.daycoval),
                    abatimentoTitulo(QString::fromLatin1(v.instrucoesNaoEnviadas)),
                    QString::fromLatin1(v.parcela), QString::fromLatin1(v.juncaoNotas),
                    QString::fromLatin1(v.juncaoBanco))
               .arg(QString::fromLatin1(v.juncaoDaycoval), QString::fromLatin1(v.tipoImpressaoPlugBoleto)) +
           criteriosTitulos();
}

} // namespace

QString criteriosTitulos()
{
    return QStringLiteral(
        " WHERE 1 = 1\n"
        "/*CRITERIO-00(I)*/ AND t.sequencial_titulo_receber IN (SELECT numero FROM merva.clausula_in "
        "WHERE chave = 10) /*CRITERIO-00(F)*/\n"
        "/*CRITERIO-01(I)*/ AND t.sequencial_nota_saida IN (SELECT numero FROM merva.clausula_in "
        "WHERE chave = 9) /*CRITERIO-01(F)*/");
}

QString abatimentoTitulo(const QString& restricao)
{
    return QStringLiteral(
               "NVL((SELECT SUM(DECODE(ic.tipo_modificacao, 'S', -1, 1) * TO_NUMBER(ti.complemento))\n"
               "                      FROM merva_fin.titulo_receber_instrucao ti\n"
               "                      JOIN merva_fin.instrucao_cobranca ic ON ic.id_instrucao_cobranca = "
               "ti.id_instrucao_cobranca\n"
               "                     WHERE ti.sequencial_titulo_receber = tr.sequencial_titulo_receber\n"
               "                       AND ic.campo_modificacao = 'A' AND ic.tipo_complemento = 'N'") +
           restricao + QStringLiteral("), 0)");
}

QString boletoLaser()
{
    static const Variante laser{
        "9071",
        "LEFT JOIN",
        "LEFT JOIN",
        "REPLACE(REPLACE(REPLACE(en.cpf_cnpj, '.', ''), '/', ''), '-', '')",
        "NVL2(TRIM(cli.endereco_cobranca || ' ' || cli.numero_cobranca), 0, 1)",
        "NVL2(emc.codigo_empresa, emc.endereco || ', ' || emc.numero || ' - ' || emc.bairro, "
        "em.endereco || ', ' || em.numero || ' - ' || em.bairro)",
        "\n                       AND NOT EXISTS (SELECT 1 FROM merva_fin.instrucao_banco ib\n"
        "                                        WHERE ib.codigo_banco = tr.codigo_banco\n"
        "                                          AND ib.id_instrucao_cobranca = ti.id_instrucao_cobranca\n"
        "                                          AND ib.nao_enviar = 1)",
        "DECODE(tr.codigo_banco, 756, '001', MERVA_FIN.PARCELA(tr.sequencial_titulo_receber))",
        "NVL(ct.operacao_daycoval, cd.operacao_daycoval) operacao_daycoval,\n"
        "               NVL(ct.codigo_cedente_daycoval, cd.codigo_cedente_daycoval) "
        "codigo_cedente_daycoval,\n"
        "               NVL(ct.digito_cedente_daycoval, cd.digito_cedente_daycoval) digito_cedente_daycoval",
        "",
        "\n               NVL(cd.tipo_impressao_plugboleto, 0) tipo_impressao_plugboleto,",
    };
    return titulos(laser);
}

QString boletoAvulso()
{
    static const Variante avulsa{
        "9074",
        "JOIN",
        "JOIN",
        "en.cpf_cnpj",
        "NVL2(cli.endereco_cobranca, 0, 1)",
        "em.endereco || ', ' || em.numero || ' - ' || em.bairro",
        "",
        "MERVA_FIN.PARCELA(tr.sequencial_titulo_receber)",
        "pc.operacao operacao_daycoval, pc.codigo_cedente codigo_cedente_daycoval, "
        "pc.digito_cedente digito_cedente_daycoval",
        "LEFT JOIN merva_fin.parametros_cobranca pc ON pc.sequencial_conta_corrente = "
        "cd.sequencial_conta_corrente",
        "",
    };
    return titulos(avulsa);
}

QString parametros()
{
    return QStringLiteral(
        "SELECT /*PRG# 9076*/ valor_minimo_boleto, taxa_adicional, desconto_abatimento_boleto "
        "FROM merva_ven.parametros WHERE codigo_empresa = :codigo_empresa");
}

QString parametrosFinanceiro()
{
    return QStringLiteral("SELECT /*PRG# 9077*/ IMPRIME_COMPROVANTE_ENTREGA, CAMINHO_IMAGENS_COBREBEMX "
                          "FROM MERVA_FIN.PARAMETROS WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA");
}

QString dadosCedente()
{
    return QStringLiteral(
        "SELECT /*PRG# 9078*/ e.razao_social cedente, e.cgc, e.endereco || DECODE(e.numero, NULL, NULL, ', ' "
        "|| "
        "e.numero) endereco, e.cep, e.bairro, e.cidade, e.uf\n"
        "  FROM merva_fis.empresa e\n"
        " WHERE e.codigo_empresa = DECODE((SELECT calculo_faturamento FROM merva.config_merva), 'METODO_E',\n"
        "                                 DECODE(:CODIGO_EMPRESA, 1, 3, 2, 4, :CODIGO_EMPRESA), "
        ":CODIGO_EMPRESA)");
}

QString observacaoBanco()
{
    return QStringLiteral(
        "SELECT /*PRG# 9079*/ c.observacao_boleto, NVL(c.gerar_obs_padrao_variaveis, 0) "
        "gerar_obs_padrao_variaveis\n"
        "  FROM merva_fin.conta_corrente c\n"
        " WHERE c.sequencial_conta_corrente = :SEQUENCIAL_CONTA_CORRENTE AND c.utiliza_observacao_boleto = "
        "1\n"
        "UNION ALL\n"
        "SELECT b.observacao_boleto, 0\n"
        "  FROM merva_fin.banco b\n"
        " WHERE b.codigo_banco = :BANCO\n"
        "   AND NOT EXISTS (SELECT 1 FROM merva_fin.conta_corrente c2\n"
        "                    WHERE c2.sequencial_conta_corrente = :SEQUENCIAL_CONTA_CORRENTE\n"
        "                      AND c2.utiliza_observacao_boleto = 1)");
}

QString agenciaBoleto()
{
    return QStringLiteral(
        "SELECT /*PRG# 9080*/ MAX(codigo_agencia) codigo_agencia, MAX(digito_agencia) digito_agencia,\n"
        "       MAX(numero_conta) numero_conta, MAX(digito_conta) digito_conta, MAX(prefixo_boleto) "
        "prefixo_boleto,\n"
        "       MAX(posto_agencia) posto_agencia,\n"
        "       MAX(codigo_agencia_correspondente) codigo_agencia_correspondente,\n"
        "       MAX(digito_agencia_correspondente) digito_agencia_correspondente,\n"
        "       MAX(numero_conta_correspondente) numero_conta_correspondente,\n"
        "       MAX(digito_conta_correspondente) digito_conta_correspondente,\n"
        "       MAX(prefixo_boleto_correspondente) prefixo_boleto_correspondente\n"
        "  FROM (SELECT a.codigo_agencia, a.digito_agencia, c.numero_conta, c.digito_conta, "
        "c.prefixo_boleto,\n"
        "               a.posto_agencia, NULL codigo_agencia_correspondente, NULL "
        "digito_agencia_correspondente,\n"
        "               NULL numero_conta_correspondente, NULL digito_conta_correspondente,\n"
        "               NULL prefixo_boleto_correspondente\n"
        "          FROM merva_fin.conta_corrente c\n"
        "          LEFT JOIN merva_fin.agencia a ON a.sequencial_agencia = c.sequencial_agencia\n"
        "         WHERE c.sequencial_conta_corrente = :SEQUENCIAL_CONTA_CORRENTE\n"
        "        UNION ALL\n"
        "        SELECT NULL, NULL, NULL, NULL, NULL, NULL, a.codigo_agencia, a.digito_agencia, "
        "c.numero_conta,\n"
        "               c.digito_conta, c.prefixo_boleto\n"
        "          FROM merva_fin.conta_corrente c\n"
        "          LEFT JOIN merva_fin.agencia a ON a.sequencial_agencia = c.sequencial_agencia\n"
        "         WHERE c.sequencial_conta_corrente = :SEQ_CONTA_CORRESPONDENTE)");
}

namespace {

// What sets the duplicate texts apart: the bill's number, value and dates, its payer (a customer
// code) and where the rows come from. The columns and the order are the report's, the same for all.
struct PartesDuplicata
{
    const char* numero;
    const char* valor;
    const char* emissao;
    const char* vencimento;
    const char* desconto;
    const char* dataDesconto;
    const char* cliente;
    QString origem;      // FROM ... with ns (outbound note) and em (company)
    const char* empresa; // the column checked against the permitted companies
};

QString textoDuplicata(const PartesDuplicata& p)
{
    const auto l = [](const char* texto) { return QString::fromLatin1(texto); };
    return QStringLiteral(
               "SELECT /*PRG# 9081*/ em.razao_social nome_empresa,\n"
               "       em.endereco || DECODE(em.numero, NULL, NULL, ', ' || em.numero) endereco_empresa,\n"
               "       em.bairro bairro_empresa, em.cidade || ' - ' || em.uf cidade_empresa, em.fone fone_empresa,\n"
               "       em.cgc cnpj_empresa, em.inscricao_estadual ie_empresa, em.logotipo,\n"
               "       ns.nota_saida numero_fatura, ns.valor_total valor_fatura,\n"
               "       %1 numero_duplicata, %2 valor_duplicata,\n"
               "       %3 data_emissao, %4 data_vencimento, %5 desconto, %6 data_desconto,\n"
               "       en.nome nome_sacado, en.cpf_cnpj cnpj_sacado, en.inscricao_estadual ie_sacado,\n"
               "       NVL(cli.endereco_cobranca, en.endereco) || DECODE(NVL(cli.numero_cobranca, en.numero), NULL, "
               "NULL,\n"
               "           ', ' || NVL(cli.numero_cobranca, en.numero)) endereco_sacado,\n"
               "       NVL(cli.bairro_cobranca, en.bairro) bairro_sacado, en.cidade cidade_sacado, en.uf "
               "uf_sacado,\n"
               "       NVL(cli.cep_cobranca, en.cep) cep_sacado, cli.codigo_cliente,\n"
               "       '**' || MERVA.EXTENSO(%2) || '**' extenso\n")
               .arg(l(p.numero), l(p.valor), l(p.emissao), l(p.vencimento), l(p.desconto), l(p.dataDesconto)) +
           QStringLiteral("%1\n"
                          "  JOIN merva_fin.cliente cli ON cli.codigo_cliente = %2\n"
                          "  JOIN merva_ven.entidade en ON en.id_entidade = cli.id_entidade\n"
                          " WHERE ns.sequencial_nota_saida IN (SELECT numero FROM merva.clausula_in WHERE chave = 8)\n"
                          "   AND %3 IN (SELECT codigo_empresa FROM merva.empresas_permitidas)\n"
                          " ORDER BY en.nome, ns.nota_saida, %4")
               .arg(p.origem, l(p.cliente), l(p.empresa), l(p.vencimento));
}

// The receivables of the notes, each linked to its note.
constexpr const char* kTitulosDasNotas =
    "  FROM merva_fin.titulo_receber tr\n"
    "  JOIN merva_fin.relacionamento_titulo_receber r ON r.sequencial_titulo_receber = tr.sequencial_titulo_receber\n"
    "  JOIN merva_mat.nota_saida ns ON ns.sequencial_nota_saida = r.sequencial_nota_saida\n"
    "  JOIN merva_fis.empresa em ON em.codigo_empresa = tr.codigo_empresa";

} // namespace

QString duplicata()
{
    return textoDuplicata({"tr.numero_titulo", "DECODE(r.sequencial_pedido, NULL, tr.valor, ns.valor_total)",
                           "tr.data_emissao", "tr.data_vencimento", "tr.desconto", "tr.data_desconto",
                           "tr.codigo_cliente", QString::fromLatin1(kTitulosDasNotas), "tr.codigo_empresa"});
}

QString duplicataMetodoC()
{
    return textoDuplicata({"tr.numero_titulo", "tr.valor", "tr.data_emissao", "tr.data_vencimento", "tr.desconto",
                           "tr.data_desconto", "tr.codigo_cliente", QString::fromLatin1(kTitulosDasNotas),
                           "tr.codigo_empresa"});
}

QString duplicataSemTitulo()
{
    return textoDuplicata({"TO_CHAR(ns.nota_saida)", "ns.valor_total", "ns.data_emissao", "ns.data_emissao", "NULL",
                           "NULL", "ns.codigo_cliente",
                           "  FROM merva_mat.nota_saida ns\n"
                           "  JOIN merva_fis.empresa em ON em.codigo_empresa = ns.codigo_empresa",
                           "ns.codigo_empresa"});
}

QString duplicataMarchant()
{
    return textoDuplicata({"tr.numero_titulo", "DECODE(r.sequencial_pedido, NULL, tr.valor, ns.valor_total)",
                           "tr.data_emissao", "tr.data_vencimento", "tr.desconto", "tr.data_desconto",
                           // The dealer: the customer of the load list's order that he represents
                           // himself on a commission of composition 'R'.
                           "NVL((SELECT MIN(pm.codigo_cliente) FROM merva_ven.pedido pm\n"
                           "       JOIN merva_fin.representante rp ON rp.codigo_representante = pm.codigo_representante\n"
                           "      WHERE pm.sequencial_romaneio = ns.sequencial_romaneio\n"
                           "        AND rp.codigo_cliente = pm.codigo_cliente AND rp.composicao_comissao = 'R'),\n"
                           "    tr.codigo_cliente)",
                           QString::fromLatin1(kTitulosDasNotas),
                           "tr.codigo_empresa"});
}

QString empresaEnviaEmail()
{
    return QStringLiteral("SELECT /*PRG# 9082*/ 1 FROM merva_fin.titulo_receber tr\n"
                          "  JOIN merva_fin.parametros p ON p.codigo_empresa = tr.codigo_empresa\n"
                          " WHERE tr.sequencial_titulo_receber = :SEQUENCIAL_TITULO_RECEBER\n"
                          "   AND p.enviar_email_boleto = 1");
}

QString dadosEmail()
{
    return QStringLiteral(
        "SELECT /*PRG# 9083*/ p.enviar_email_boleto, p.id_auto_texto, at.assunto, at.mensagem,\n"
        "       pn.remetente_default, cli.id_entidade, en.nome razao_social, en.cpf_cnpj cliente_cnpj,\n"
        "       pn.id_processo_notificacao, tr.codigo_empresa, tr.sequencial_titulo_receber,\n"
        "       em.cgc empresa_cnpj, em.razao_social empresa_razao_social,\n"
        "       em.endereco || DECODE(em.numero, NULL, NULL, ', ' || em.numero) empresa_endereco,\n"
        "       em.cep empresa_cep, em.uf empresa_uf, em.cidade empresa_cidade,\n"
        "       (SELECT MIN(ns.nota_saida) FROM merva_fin.relacionamento_titulo_receber r\n"
        "          JOIN merva_mat.nota_saida ns ON ns.sequencial_nota_saida = r.sequencial_nota_saida\n"
        "         WHERE r.sequencial_titulo_receber = tr.sequencial_titulo_receber) nota_saida,\n"
        "       tr.data_vencimento\n"
        "  FROM merva_fin.titulo_receber tr\n"
        "  JOIN merva_fin.parametros p ON p.codigo_empresa = tr.codigo_empresa AND p.enviar_email_boleto = "
        "1\n"
        "  JOIN merva_fin.cliente cli ON cli.codigo_cliente = tr.codigo_cliente\n"
        "  JOIN merva_ven.entidade en ON en.id_entidade = cli.id_entidade\n"
        "  JOIN merva_fis.empresa em ON em.codigo_empresa = tr.codigo_empresa\n"
        "  LEFT JOIN merva.auto_texto at ON at.id_auto_texto = p.id_auto_texto\n"
        "  LEFT JOIN merva.processo_notificacao pn ON pn.id_processo_notificacao = "
        "at.id_processo_notificacao\n"
        " WHERE tr.sequencial_titulo_receber = :SEQUENCIAL_TITULO_RECEBER");
}

QString entidade()
{
    return QStringLiteral(
        "SELECT /*PRG# 9084*/ e.codigo_entidade, e.nome, m.email, m.tipo_mail\n"
        "  FROM merva_ven.entidade e\n"
        "  JOIN merva_ven.entidade_email m ON m.id_entidade = e.id_entidade AND m.tipo_mail = 'FI'\n"
        " WHERE e.id_entidade = :id_entidade\n"
        " ORDER BY m.id_entidade_email");
}

QString notaFiscalTitulo()
{
    return QStringLiteral(
        "SELECT /*PRG# 9085*/ nf.numero_documento, nf.serie\n"
        "  FROM merva_fin.relacionamento_titulo_receber r\n"
        "  JOIN merva_mat.nota_saida ns ON ns.sequencial_nota_saida = r.sequencial_nota_saida "
        "AND ns.situacao = 'I'\n"
        "  JOIN merva_nfe.nota_fiscal nf ON nf.id_nota_fiscal = ns.id_nota_fiscal "
        "AND nf.situacao = 'A'\n"
        " WHERE r.sequencial_titulo_receber = :SEQUENCIAL_TITULO_RECEBER");
}

QString tituloReceberBoleto()
{
    return QStringLiteral("SELECT /*PRG# 9086*/ BOLETO_IMPRESSO, ID_TITULO_RECEBER_BOLETO, NOME_ARQUIVO\n"
                          "  FROM MERVA_FIN.TITULO_RECEBER_BOLETO\n"
                          " WHERE SEQUENCIAL_TITULO_RECEBER = :SEQUENCIAL_TITULO_RECEBER\n"
                          " ORDER BY DATA_CRIACAO DESC, ID_TITULO_RECEBER_BOLETO DESC");
}

QString faixaNossoNumero()
{
    return QStringLiteral(
        "SELECT /*PRG# 4405*/ NVL(b.tipo_numeracao_boleto, 'B') tipo_numeracao_boleto,\n"
        "       DECODE(NVL(b.tipo_numeracao_boleto, 'B'), 'B', NVL(b.numero_boleto, 0),\n"
        "              'C', NVL(c.numero_boleto, 0), NULL) numero_boleto,\n"
        "       b.nome nome_banco,\n"
        "       c.numero_conta || '-' || c.digito_conta || '(' || c.nome_conta || ')' nome_conta,\n"
        "       c.nosso_numero_ini, c.nosso_numero_fim, c.flag_mensagem, c.quantidade_resta_msg\n"
        "  FROM merva_fin.banco b\n"
        "  JOIN merva_fin.agencia a ON a.codigo_banco = b.codigo_banco\n"
        "  JOIN merva_fin.conta_corrente c ON c.sequencial_agencia = a.sequencial_agencia\n"
        " WHERE b.codigo_banco = :CODIGO_BANCO\n"
        "   AND c.sequencial_conta_corrente = :SEQ_NUMERO_CONTA");
}

QString relacoesTitulo()
{
    return QStringLiteral(
        "SELECT /*PRG# 9087*/ MIN(ns.nota_saida) nota_saida, MIN(p.numero_pedido) numero_pedido\n"
        "  FROM merva_fin.relacionamento_titulo_receber r\n"
        "  JOIN merva_mat.nota_saida ns ON ns.sequencial_nota_saida = r.sequencial_nota_saida\n"
        "  LEFT JOIN merva_ven.pedido p ON p.sequencial_pedido = NVL(r.sequencial_pedido, "
        "ns.sequencial_pedido)\n"
        " WHERE r.sequencial_titulo_receber = :SEQUENCIAL_TITULO_RECEBER");
}

} // namespace billing::sql
