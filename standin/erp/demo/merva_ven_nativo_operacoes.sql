-- The parties' billing addresses (the manifests' e-mail goes there), the companies' billing
-- mailbox and sales parameters, and the carrier's e-mail of the romaneios.

INSERT INTO MERVA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, EMAIL, TIPO_MAIL)
VALUES (1, 10, 'documentos@transportesdemo.com.br', 'FA');
INSERT INTO MERVA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, EMAIL, TIPO_MAIL)
VALUES (2, 531, 'fiscal@terminaldemo.com.br', 'FA');
INSERT INTO MERVA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, EMAIL, TIPO_MAIL)
VALUES (3, 533, 'nfe@graospaulista.com.br', 'FA');
INSERT INTO MERVA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, EMAIL, TIPO_MAIL)
VALUES (4, 533, 'compras@graospaulista.com.br', 'CO');

UPDATE MERVA_FIS.EMPRESA
   SET SMTP = '127.0.0.1', PORTA = 2525, MAIL_FATURAMENTO_SAIDA = 'faturamento@transportesdemo.com.br',
       UTILIZA_AUTENTICACAO_SERVIDOR = 0, POSSUI_CONEXAO_SEGURA_SSL = 0;

UPDATE MERVA_VEN.PARAMETROS
   SET UTILIZA_MONITORAMENTO_VIAGEM = 0, UTILIZA_NFE = 1, EXIGE_RECEPCAO_CANCELAMENTO = 0,
       REALIZA_RECEPCAO_AUTO = 0;

INSERT INTO MERVA.AUTO_TEXTO (ID_AUTO_TEXTO, DESCRICAO, ASSUNTO, MENSAGEM, ID_PROCESSO_NOTIFICACAO)
VALUES (1, 'Notas do romaneio para a transportadora', 'Romaneio <sequencial_romaneio> - <placa_veiculo>',
        'Prezados <razao_social_transportadora>,

seguem as notas do romaneio <sequencial_romaneio> emitidas por <razao_social_empresa>:

<lista_dados_notas>', 1);

UPDATE MERVA_VEN.TRANSPORTADORA SET ENVIAR_EMAIL_TRANSPORTADORA = 1, ID_AUTO_TEXTO = 1 WHERE ID_ENTIDADE = 10;
UPDATE MERVA_VEN.ROMANEIO SET CODIGO_EMPRESA = 1, SEQUENCIAL_TRANSPORTADORA = 500, EXPEDIDO = 1;
